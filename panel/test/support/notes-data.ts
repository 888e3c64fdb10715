// A small practice for the list and note view tests: encounters of today,
// yesterday and earlier in every status, their notes, and stand-in data messages.
import type { HandlerTable } from "../../src/messages/dispatcher";
import { sections } from "../../src/notes/sections";

const at = (daysAgo: number, hour: number, minute = 0) => {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, hour, minute).toISOString();
};

export const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

export const encounter = (n: number, fields: Record<string, unknown> = {}) => ({
  id: uuid(n),
  status: "completed",
  patientId: uuid(900 + n),
  patientName: `Patient ${n}`,
  encounterDate: at(0, 9, n % 60),
  createdAt: at(0, 9, n % 60),
  summary: `Summary ${n}`,
  ...fields,
});

export const ENCOUNTERS = [
  encounter(1, { patientName: "Rex", summary: "Limping left fore", encounterDate: at(0, 0, 30) }),
  encounter(2, { patientName: "Bella", status: "analyzing", summary: null }),
  encounter(3, { patientName: "Milo", status: "awaiting_credit", summary: null }),
  encounter(4, { patientName: "Luna", summary: "Annual vaccines", encounterDate: at(1, 23, 30) }),
  encounter(5, { patientName: "  ", status: "error", summary: null, encounterDate: at(3, 10) }),
];

export const NOTE_MARKDOWN =
  "## Subjective\nOwner reports limping since Monday.\n## Objective\nT 38.6 C, HR 112.\n## Assessment\nSoft tissue injury.\n## Plan\nRest for 7 days and recheck.";
export const DISCHARGE = "Keep Rex quiet for a week.";

export const noteFor = (id: string, markdown = NOTE_MARKDOWN, discharge: string | null = DISCHARGE) => ({
  note: {
    id: `note-${id}`,
    transcriptionId: id,
    renderedMarkdown: markdown,
    dischargeMarkdown: discharge,
    patientName: "Rex from the note",
    encounterAt: at(0, 9),
  },
  sections: sections(markdown, discharge),
});

export interface FakeData {
  handlers: HandlerTable;
  sent: Record<string, unknown>[];
  notes: Map<string, unknown>;
}

/** The data messages answered from memory, recording what was asked. */
export function fakeData(
  items = ENCOUNTERS,
  options: {
    search?: (q: string) => unknown;
    /** An answer that replaces the list's own for this message, when not undefined. */
    listFault?: (message: Record<string, unknown>) => unknown;
  } = {},
): FakeData {
  const sent: Record<string, unknown>[] = [];
  const notes = new Map<string, unknown>(items.map((item) => [item.id, noteFor(item.id)]));
  const handlers: HandlerTable = {
    listEncounters: (message) => {
      sent.push(message);
      const fault = options.listFault?.(message);
      if (fault !== undefined) return fault;
      const pageSize = (message.pageSize as number) ?? 20;
      const page = (message.page as number) ?? 1;
      const all = message.patientId ? items.filter((item) => item.patientId === message.patientId) : items;
      return {
        items: all.slice((page - 1) * pageSize, page * pageSize),
        pagination: { page, pageSize, totalCount: all.length, totalPages: Math.max(1, Math.ceil(all.length / pageSize)) },
      };
    },
    searchEncounters: (message) => {
      sent.push(message);
      return options.search?.(message.q as string) ?? { patients: [], encounters: [] };
    },
    getNote: (message) => {
      sent.push(message);
      return notes.get(message.transcriptionId as string) ?? { error: "no-note", message: "This encounter has no note yet" };
    },
    prefetchNotes: (message) => {
      sent.push(message);
      return { cached: message.transcriptionIds };
    },
  };
  return { handlers, sent, notes };
}
