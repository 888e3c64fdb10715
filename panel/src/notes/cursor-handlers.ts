// The cursor messages of the handler table. Each answers {cursor} with the stored
// cursor after the change; a broken rule leaves the stored cursor as it was.
import { BadRequestError } from "../messages/errors";
import type { Handlers } from "../messages/map";
import {
  isNoteMode,
  MODE_INVALID,
  NO_NOTE_OPEN,
  storedCursor,
  validateCursor,
  type NoteCursor,
} from "./cursor";
import type { CursorQueue } from "./cursor-queue";

function requireCursor(stored: unknown): NoteCursor {
  const cursor = storedCursor(stored);
  if (!cursor) throw new BadRequestError(NO_NOTE_OPEN);
  return cursor;
}

function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

/** Stores `next` and answers it (as a copy the caller may change freely). */
function store(next: NoteCursor) {
  return { next, value: { cursor: copy(next) } };
}

export type CursorMessageType = "getNoteCursor" | "setNoteCursor" | "setNextSection" | "setNoteMode" | "resetSections";

export function cursorHandlers(queue: CursorQueue): Handlers<CursorMessageType> {
  return {
    getNoteCursor: () => queue.run((stored) => ({ value: { cursor: storedCursor(stored) } })),

    setNoteCursor: (message) =>
      queue.run((stored) => store(validateCursor(message.cursor, storedCursor(stored)))),

    setNextSection: (message) =>
      queue.run((stored) => {
        const cursor = requireCursor(stored);
        const sectionId = message.sectionId;
        if (typeof sectionId !== "string" || sectionId.trim() === "") {
          throw new BadRequestError("sectionId is required");
        }
        const index = cursor.sections.findIndex((entry) => entry.id === sectionId);
        if (index < 0) throw new BadRequestError("sectionId is not in the current note");
        return store({ ...cursor, nextIndex: index });
      }),

    setNoteMode: (message) =>
      queue.run((stored) => {
        const cursor = requireCursor(stored);
        if (!isNoteMode(message.mode)) throw new BadRequestError(MODE_INVALID);
        return store({ ...cursor, mode: message.mode });
      }),

    resetSections: () =>
      queue.run((stored) => {
        const cursor = requireCursor(stored);
        const sections = cursor.sections.map(({ unverified: _dropped, ...entry }) => ({
          ...entry,
          state: "pending" as const,
        }));
        return store({ ...cursor, sections, nextIndex: sections.length > 0 ? 0 : null });
      }),
  };
}
