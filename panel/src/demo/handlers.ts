// Demo mode: the account and data messages are answered from the sample
// practice; every other message goes to the real handlers, so inserts from the
// demo really type into the program in front.
import type { AccountMessageType } from "../account/handlers";
import { signedOutState, type AccountState } from "../account/state";
import type { DataMessageType } from "../data/handlers";
import type { HandlerTable, Message } from "../messages/dispatcher";
import type { Handlers } from "../messages/map";
import { sections } from "../notes/sections";
import { buildSampleData, type SampleData, type SampleEncounter } from "./sample-data";

const NO_NOTE = { error: "no-note", message: "This encounter has no note yet" } as const;

export function demoHandlers(
  real: HandlerTable,
  now: Date = new Date(),
): Handlers<AccountMessageType | DataMessageType> {
  const data = buildSampleData(now);
  let signedIn = true;

  const signedInState = (): AccountState => ({
    signedIn: true,
    email: data.clinician.email,
    displayName: data.clinician.displayName,
    avatarUrl: null,
    practice: data.practice.id,
    practices: [{ ...data.practice }],
  });
  const accountState = () => (signedIn ? signedInState() : signedOutState());
  const signIn = () => {
    signedIn = true;
    return signedInState();
  };

  return {
    getAuthState: accountState,
    revalidateAuth: accountState,
    signInWithPassword: signIn,
    signInWithOAuth: signIn,
    selectPractice: signedInState,
    signOut: async (message) => {
      try {
        await real.signOut?.(message);
      } catch {
        // the demo signs out whatever the real sign-out met
      }
      signedIn = false;
      return signedOutState();
    },
    listEncounters: (message) => listEncounters(data, message),
    searchEncounters: (message) => searchEncounters(data, message),
    getNote: (message) => getNote(data, message),
    prefetchNotes: (message) => {
      const ids = Array.isArray(message.transcriptionIds) ? message.transcriptionIds : [];
      return { cached: ids.filter((id): id is string => typeof id === "string" && data.notes.has(id)) };
    },
  };
}

/** The demo build's wrapper around the real handler table. */
export function wrapDemo(table: HandlerTable): HandlerTable {
  return { ...table, ...demoHandlers(table) };
}

function listEncounters(data: SampleData, message: Message) {
  const patientId = typeof message.patientId === "string" ? message.patientId : null;
  const items = data.encounters.filter((item) => patientId === null || item.patientId === patientId).map(copy);
  return { items, pagination: { page: 1, pageSize: 20, totalCount: items.length, totalPages: 1 } };
}

function searchEncounters(data: SampleData, message: Message) {
  const q = typeof message.q === "string" ? message.q.trim().toLowerCase() : "";
  if (q.length < 2) return { patients: [], encounters: [] };
  const patients = data.patients
    .filter((patient) => `${patient.name} ${patient.ownerName}`.toLowerCase().includes(q))
    .map(({ id, name, species, ownerName }) => ({ id, name, species, ownerName }));
  const encounters = data.encounters
    .filter((item) => `${item.patientName ?? ""} ${item.summary ?? ""}`.toLowerCase().includes(q))
    .map((item) => ({
      id: item.id,
      status: item.status,
      patientId: item.patientId,
      patientName: item.patientName,
      createdAt: item.createdAt,
      encounterDate: item.encounterDate,
      audioDurationSeconds: null,
      hasSoapNote: item.hasSoapNote,
      summary: item.summary,
      failedStep: null,
      finishedAt: null,
      snippet: item.summary ?? "",
    }));
  return { patients, encounters };
}

function getNote(data: SampleData, message: Message) {
  const id = message.transcriptionId;
  const note = typeof id === "string" ? data.notes.get(id) : undefined;
  const encounter = data.encounters.find((item) => item.id === id);
  if (!note || !encounter) return { ...NO_NOTE };
  return {
    note: {
      id: note.id,
      transcriptionId: encounter.id,
      renderedMarkdown: note.renderedMarkdown,
      dischargeMarkdown: note.dischargeMarkdown,
      patientName: encounter.patientName,
      encounterAt: encounter.encounterDate,
    },
    sections: sections(note.renderedMarkdown, note.dischargeMarkdown),
  };
}

// Screens get their own copies: nothing they change reaches the sample data.
function copy(item: SampleEncounter): SampleEncounter {
  return { ...item };
}
