// Loading one encounter's active note and turning it into the note response.
import type { AccountContext } from "../account/context";
import { apiGet } from "../account/session";
import { sections, type SectionRecord } from "../notes/sections";

export const NO_NOTE_MESSAGE = "This encounter has no note yet";

export interface NoteRecord {
  id: string;
  transcriptionId: string;
  renderedMarkdown: string;
  dischargeMarkdown: string | null;
  patientName: string | null;
  encounterAt: string | null;
}

export interface NoteResponse {
  note: NoteRecord;
  sections: SectionRecord[];
  cached?: true;
}

export type NoNote = { error: "no-note"; message: string };
export const noNote = (): NoNote => ({ error: "no-note", message: NO_NOTE_MESSAGE });

const record = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};

/** The discharge text: the note's own field when present (even empty), else its fallbacks. */
export function dischargeOf(note: Record<string, unknown>): string | null {
  if (typeof note.dischargeMarkdown === "string") return note.dischargeMarkdown;
  if (Array.isArray(note.contentBlocks)) {
    const block = note.contentBlocks.map(record).find((item) => item.type === "discharge_notes");
    if (block && typeof block.content === "string") return block.content;
  }
  const structured = record(note.structuredSoapJson).dischargeNotes;
  return typeof structured === "string" ? structured : null;
}

export async function loadNote(ctx: AccountContext, transcriptionId: string): Promise<NoteResponse | NoNote> {
  const base = `/api/v1/transcriptions/${transcriptionId}`;
  const [list, encounter] = await Promise.all([apiGet(ctx, `${base}/soap-notes`), apiGet(ctx, base)]);
  const items = record(list).items;
  const active = Array.isArray(items) ? items.map(record).find((item) => item.isActive === true) : undefined;
  if (!active || (typeof active.id !== "string" && typeof active.id !== "number")) return noNote();

  const note = record(await apiGet(ctx, `${base}/soap-notes/${encodeURIComponent(String(active.id))}`));
  const renderedMarkdown = typeof note.renderedMarkdown === "string" ? note.renderedMarkdown : "";
  const dischargeMarkdown = dischargeOf(note);
  const patientName = record(note.encounterDetails).patientName;
  const encounterDate = record(encounter).encounterDate;
  return {
    note: {
      id: String(note.id ?? active.id),
      transcriptionId: typeof note.transcriptionId === "string" ? note.transcriptionId : transcriptionId,
      renderedMarkdown,
      dischargeMarkdown,
      patientName: typeof patientName === "string" ? patientName : null,
      encounterAt: typeof encounterDate === "string" ? encounterDate : null,
    },
    sections: sections(renderedMarkdown, dischargeMarkdown),
  };
}
