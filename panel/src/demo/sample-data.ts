// The demo practice: one clinic, five patients and six encounters, laid out
// around 10:15 local time on the day the page starts, so the list always shows
// a morning of work under "Today".
import {
  ANNUAL_WELLNESS,
  APPETITE_RECHECK,
  DERMATOLOGY_RECHECK,
  INCISION_CHECK,
  NEW_PATIENT_EXAM,
  type SampleNote,
} from "./sample-notes";

export interface SamplePatient {
  id: string;
  name: string;
  species: "feline" | "canine";
  ownerName: string;
}

/** One row of the notes list, as the notes API lists it. */
export interface SampleEncounter {
  id: string;
  status: string;
  patientId: string;
  patientName: string;
  encounterDate: string;
  createdAt: string;
  audioDurationSeconds: number;
  summary: string | null;
  hasSoapNote: boolean;
  failedStep: null;
  finishedAt: string | null;
}

export interface SampleData {
  practice: { id: string; name: string; role: string; isDefault: boolean; activated: boolean; canSend: boolean };
  clinician: { email: string; displayName: string };
  patients: SamplePatient[];
  /** Newest first. */
  encounters: SampleEncounter[];
  /** Notes by encounter identifier, each with its own note identifier. */
  notes: Map<string, SampleNote & { id: string }>;
}

const MINUTE = 60_000;

// Plain constants, no property reads, so that a build without the demo drops them all.
const MISO: SamplePatient = { id: "de300000-0000-4000-a000-000000000101", name: "Miso", species: "feline", ownerName: "Hannah Okafor" };
const PEPPER: SamplePatient = { id: "de300000-0000-4000-a000-000000000102", name: "Pepper", species: "feline", ownerName: "Lucas Brennan" };
const BODHI: SamplePatient = { id: "de300000-0000-4000-a000-000000000103", name: "Bodhi", species: "canine", ownerName: "Marisol Ortega" };
const JUNIPER: SamplePatient = { id: "de300000-0000-4000-a000-000000000104", name: "Juniper", species: "canine", ownerName: "Thomas Whitfield" };
const OTIS: SamplePatient = { id: "de300000-0000-4000-a000-000000000105", name: "Otis", species: "canine", ownerName: "Grace Lindqvist" };
const PATIENTS: SamplePatient[] = [MISO, PEPPER, BODHI, JUNIPER, OTIS];

interface Plan {
  id: string;
  patient: SamplePatient;
  /** When, before the anchor. */
  before: { minutes: number } | { days: number };
  status: string;
  audioSeconds: number;
  /** When it finished: minutes before the anchor, or minutes after the encounter. */
  finished: { beforeAnchor: number } | { afterEncounter: number } | null;
  note: SampleNote | null;
}

// In the order the list shows them, newest first.
const PLANS: Plan[] = [
  { id: "de300000-0000-4000-b000-000000000206", patient: OTIS, before: { minutes: 6 }, status: "transcribing", audioSeconds: 563, finished: null, note: null },
  { id: "de300000-0000-4000-b000-000000000201", patient: MISO, before: { minutes: 30 }, status: "completed", audioSeconds: 284, finished: { beforeAnchor: 12 }, note: APPETITE_RECHECK },
  { id: "de300000-0000-4000-b000-000000000202", patient: BODHI, before: { minutes: 105 }, status: "completed", audioSeconds: 232, finished: null, note: INCISION_CHECK },
  { id: "de300000-0000-4000-b000-000000000205", patient: JUNIPER, before: { days: 2 }, status: "completed", audioSeconds: 188, finished: { afterEncounter: 10 }, note: DERMATOLOGY_RECHECK },
  { id: "de300000-0000-4000-b000-000000000203", patient: MISO, before: { days: 62 }, status: "completed", audioSeconds: 452, finished: { afterEncounter: 18 }, note: ANNUAL_WELLNESS },
  { id: "de300000-0000-4000-b000-000000000204", patient: MISO, before: { days: 126 }, status: "completed", audioSeconds: 323, finished: { afterEncounter: 14 }, note: NEW_PATIENT_EXAM },
];

/** 10:15 local time on the day of `now`. */
export function demoAnchor(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate(), 10, 15, 0, 0);
}

function before(anchor: Date, offset: Plan["before"]): Date {
  if ("minutes" in offset) return new Date(anchor.getTime() - offset.minutes * MINUTE);
  // Calendar days, so that a change of clock in between keeps the time of day.
  const day = new Date(anchor);
  day.setDate(day.getDate() - offset.days);
  return day;
}

export function buildSampleData(now: Date): SampleData {
  const anchor = demoAnchor(now);
  const notes = new Map<string, SampleNote & { id: string }>();
  const encounters = PLANS.map((plan): SampleEncounter => {
    const at = before(anchor, plan.before);
    const finishedAt =
      plan.finished === null
        ? null
        : "beforeAnchor" in plan.finished
          ? new Date(anchor.getTime() - plan.finished.beforeAnchor * MINUTE)
          : new Date(at.getTime() + plan.finished.afterEncounter * MINUTE);
    if (plan.note) notes.set(plan.id, { ...plan.note, id: plan.id.replace("-b000-", "-d000-") });
    return {
      id: plan.id,
      status: plan.status,
      patientId: plan.patient.id,
      patientName: plan.patient.name,
      encounterDate: at.toISOString(),
      createdAt: at.toISOString(),
      audioDurationSeconds: plan.audioSeconds,
      summary: plan.note?.summary ?? null,
      hasSoapNote: plan.note !== null,
      failedStep: null,
      finishedAt: finishedAt?.toISOString() ?? null,
    };
  });
  return {
    practice: {
      id: "de300000-0000-4000-c000-000000000001",
      name: "Riverbend Veterinary Clinic",
      role: "owner",
      isDefault: true,
      activated: true,
      canSend: true,
    },
    clinician: { email: "alex.moreno@riverbend-vet.example", displayName: "Dr. Alex Moreno" },
    patients: [...PATIENTS],
    encounters,
    notes,
  };
}
