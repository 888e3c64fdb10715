// Sample accounts, practices, patients, encounters and notes. Everything is built
// deterministically from fixed inputs, so identifiers stay the same from one start to the next; dates
// are relative to the start so that the list has a "today".
import { createHash } from "node:crypto";

export interface User {
  id: string;
  email: string;
  fullName: string;
  avatarUrl: string | null;
  practiceIds: string[];
  tosAccepted: boolean;
  ppAccepted: boolean;
}

export interface Practice {
  id: string;
  name: string;
  /** Role and default flag per member. */
  members: Record<string, { role: string; isDefault: boolean }>;
}

export interface Patient {
  id: string;
  name: string;
  species: string;
  ownerName: string;
}

export interface Note {
  id: string;
  isActive: boolean;
  renderedMarkdown: string;
  dischargeMarkdown?: string;
  contentBlocks: { type: string; content: string }[];
  structuredSoapJson: { dischargeNotes?: string };
}

export interface Encounter {
  id: string;
  status: string;
  patient: Patient;
  encounterDate: string;
  createdAt: string;
  summary: string | null;
  audioDurationSeconds: number | null;
  failedStep: string | null;
  finishedAt: string | null;
  notes: Note[];
}

/** The notes of one practice, or of one user's personal account ("personal:<user id>"). */
export type Scope = string;

export interface Dataset {
  users: User[];
  practices: Practice[];
  encounters: Map<Scope, Encounter[]>;
  patients: Map<Scope, Patient[]>;
}

/** A stable UUID (version 4 layout) for a label. */
export function uuidFor(label: string): string {
  const hex = createHash("sha256").update(label).digest("hex");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-8${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

export const personalScope = (userId: string): Scope => `personal:${userId}`;

const PATIENTS: [string, string, string][] = [
  ["Biscuit", "Dog", "Jordan Ellis"],
  ["Mochi", "Cat", "Priya Raman"],
  ["Pepper", "Dog", "Sam Okafor"],
  ["Luna", "Cat", "Mei Tanaka"],
  ["Otis", "Rabbit", "Carlos Mendes"],
  ["Hazel", "Dog", "Ruth Abernathy"],
  ["Clover", "Guinea pig", "Noah Fischer"],
  ["Juniper", "Cat", "Ava Lindqvist"],
  ["Rocco", "Dog", "Liam O'Brien"],
  ["Tofu", "Cat", "Hana Kim"],
  ["Maple", "Dog", "Grace Whitfield"],
  ["Ziggy", "Ferret", "Omar Haddad"],
];

const VISITS: { reason: string; summary: string; findings: string; assessment: string; plan: string; discharge: string }[] = [
  {
    reason: "vomiting since yesterday",
    summary: "Acute vomiting, likely dietary indiscretion",
    findings: "Mild dehydration (5%). Abdomen soft, mildly uncomfortable on cranial palpation. No foreign body palpable.",
    assessment: "Acute gastritis, most likely dietary indiscretion. Foreign body considered less likely.",
    plan: "- Maropitant 1 mg/kg SC given today\n- Bland diet in small meals for 3 days\n- Recheck if vomiting continues beyond 24 hours",
    discharge: "Offer small bland meals (boiled chicken and rice) 4 times a day for 3 days. Call us if vomiting returns, if there is blood, or if your pet stops drinking.",
  },
  {
    reason: "annual vaccination and wellness check",
    summary: "Wellness exam, vaccines updated",
    findings: "BCS 5/9. Teeth grade 1 tartar. Heart and lungs auscultate normally. Skin and coat healthy.",
    assessment: "Healthy adult. Mild dental tartar.",
    plan: "- Core vaccines given today\n- Discussed home dental care\n- Next wellness visit in 12 months",
    discharge: "Mild soreness at the injection site for a day or two is normal. Brush teeth daily if you can. See you next year.",
  },
  {
    reason: "limping on the right hind leg",
    summary: "Right hind lameness, suspected soft tissue injury",
    findings: "Grade 2/5 lameness right hind. Mild pain on stifle extension. Drawer test negative. No swelling.",
    assessment: "Soft tissue strain of the right stifle. Cruciate injury not supported today.",
    plan: "- Meloxicam 0.1 mg/kg PO once daily for 7 days with food\n- Leash walks only for 2 weeks\n- Recheck in 14 days, radiographs if not improving",
    discharge: "Give the anti-inflammatory with food once a day. Short leash walks only, no running or jumping for two weeks.",
  },
  {
    reason: "itchy ears and head shaking",
    summary: "Bilateral otitis externa",
    findings: "Both ear canals erythematous with brown waxy debris. Cytology: yeast 3+, cocci 1+.",
    assessment: "Bilateral otitis externa, Malassezia overgrowth.",
    plan: "- Ear cleaning in clinic\n- Topical otic drops twice daily for 10 days\n- Recheck cytology in 2 weeks",
    discharge: "Put the ear drops in both ears twice a day for 10 days and massage the base of the ear. Do not clean the ears at home until the recheck.",
  },
];

const STATUSES = ["completed", "completed", "completed", "queued", "completed", "transcribing", "completed", "analyzing", "completed", "error", "completed", "awaiting_credit"];

function soapNote(patient: Patient, visit: (typeof VISITS)[number]): string {
  return [
    `**Patient:** ${patient.name} (${patient.species}), owner ${patient.ownerName}`,
    "",
    "## Subjective",
    `${patient.name} presented for ${visit.reason}. Eating and drinking normally otherwise; no other concerns reported by the owner.`,
    "",
    "## Objective",
    `T 38.6 °C, HR 96, RR 24. ${visit.findings}`,
    "",
    "## Assessment",
    visit.assessment,
    "",
    "## Plan",
    visit.plan,
    "",
  ].join("\n");
}

/** The discharge text is carried in each of the places the panel reads it from. */
function withDischarge(note: Omit<Note, "contentBlocks" | "structuredSoapJson">, text: string, n: number): Note {
  const base: Note = { ...note, contentBlocks: [{ type: "soap", content: note.renderedMarkdown }], structuredSoapJson: {} };
  switch (n % 4) {
    case 0:
      return { ...base, dischargeMarkdown: text };
    case 1:
      return { ...base, contentBlocks: [...base.contentBlocks, { type: "discharge_notes", content: text }] };
    case 2:
      return { ...base, structuredSoapJson: { dischargeNotes: text } };
    default:
      // An empty own field wins over the block: no discharge section.
      return { ...base, dischargeMarkdown: "", contentBlocks: [...base.contentBlocks, { type: "discharge_notes", content: text }] };
  }
}

function buildScope(scope: Scope, count: number, start: number, patientCount: number) {
  const patients = PATIENTS.slice(0, patientCount).map(([name, species, ownerName]) => ({
    id: uuidFor(`${scope}/patient/${name}`),
    name,
    species,
    ownerName,
  }));
  const encounters: Encounter[] = [];
  // Counted over finished encounters only: their indices skip a whole residue class.
  let finishedCount = 0;
  for (let i = 0; i < count; i++) {
    const patient = patients[i % patients.length]!;
    const visit = VISITS[i % VISITS.length]!;
    const status = STATUSES[i % STATUSES.length]!;
    // Three visits a day going back from the start, newest first.
    const at = new Date(start - (Math.floor(i / 3) * 24 + (i % 3) * 2 + 1) * 3_600_000);
    const id = uuidFor(`${scope}/encounter/${i}`);
    const completed = status === "completed";
    const notes: Note[] = [];
    if (completed) {
      const markdown = soapNote(patient, visit);
      if (i % 5 === 2) notes.push(withDischarge({ id: uuidFor(`${id}/note/old`), isActive: false, renderedMarkdown: "## Subjective\nDraft." }, "", 0));
      // One finished encounter whose only note was withdrawn.
      const onlyInactive = i === 10;
      notes.push(withDischarge({ id: uuidFor(`${id}/note`), isActive: !onlyInactive, renderedMarkdown: markdown }, visit.discharge, finishedCount++));
    }
    encounters.push({
      id,
      status,
      patient,
      encounterDate: at.toISOString(),
      createdAt: new Date(at.getTime() + 60_000).toISOString(),
      summary: completed ? visit.summary : null,
      audioDurationSeconds: 420 + i * 7,
      failedStep: status === "error" ? "transcription" : null,
      finishedAt: completed ? new Date(at.getTime() + 5 * 60_000).toISOString() : null,
      notes,
    });
  }
  return { patients, encounters };
}

export function sampleData(start = Date.now()): Dataset {
  const riverside = uuidFor("practice/riverside");
  const hillcrest = uuidFor("practice/hillcrest");
  const user = (key: string, email: string, fullName: string, practiceIds: string[], terms = true): User => ({
    id: uuidFor(`user/${key}`),
    email,
    fullName,
    avatarUrl: null,
    practiceIds,
    tosAccepted: true,
    ppAccepted: terms,
  });
  const users = [
    // Two practices, neither the default: chooses in the picker.
    user("ada", "ada@clinic.test", "Dr. Ada Lane", [riverside, hillcrest]),
    // One default practice: goes straight to it.
    user("ben", "ben@clinic.test", "Dr. Ben Ortiz", [riverside, hillcrest]),
    // No practice: personal notes only.
    user("sam", "sam@clinic.test", "Sam Reyes", []),
    // Has not accepted the privacy policy yet.
    user("new", "new@clinic.test", "Noor Hale", [riverside], false),
  ];
  const [ada, ben, sam, fresh] = users as [User, User, User, User];
  const practices: Practice[] = [
    {
      id: riverside,
      name: "Riverside Animal Hospital",
      members: {
        [ada.id]: { role: "veterinarian", isDefault: false },
        [ben.id]: { role: "owner", isDefault: true },
        [fresh.id]: { role: "technician", isDefault: true },
      },
    },
    {
      id: hillcrest,
      name: "Hillcrest Veterinary Clinic",
      members: {
        [ada.id]: { role: "admin", isDefault: false },
        [ben.id]: { role: "receptionist", isDefault: false },
      },
    },
  ];
  const encounters = new Map<Scope, Encounter[]>();
  const patients = new Map<Scope, Patient[]>();
  const add = (scope: Scope, count: number, patientCount: number) => {
    const built = buildScope(scope, count, start, patientCount);
    encounters.set(scope, built.encounters);
    patients.set(scope, built.patients);
  };
  add(riverside, 45, 12);
  add(hillcrest, 8, 5);
  for (const someone of users) add(personalScope(someone.id), someone === sam ? 6 : 3, 3);
  return { users, practices, encounters, patients };
}
