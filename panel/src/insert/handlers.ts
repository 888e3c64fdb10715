// The "insertText" message: a section's Insert button in the note view.
import type { Handlers } from "../messages/map";
import { BadRequestError } from "../messages/errors";
import { buttonInsert, type InsertDeps } from "./flow";

/** Longest text one "insertText" accepts. */
export const INSERT_TEXT_LIMIT = 100_000;

function optionalString(value: unknown, name: string): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new BadRequestError(`${name} must be a string`);
  return value;
}

export function insertHandlers(deps: InsertDeps): Handlers<"insertText"> {
  return {
    insertText: (message) => {
      const text = message.text;
      if (typeof text !== "string" || text.length > INSERT_TEXT_LIMIT) {
        throw new BadRequestError("text must be a string under 100,000 characters");
      }
      return buttonInsert(deps, {
        text,
        sectionId: optionalString(message.sectionId, "sectionId"),
        noteId: optionalString(message.noteId, "noteId"),
        force: message.force === true,
      });
    },
  };
}
