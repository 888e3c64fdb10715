// Storage keys that more than one module needs.

/** `local`: the sign-in session as the auth client's JSON text; persisted through the vault. */
export const AUTH_KEY = "quorvel-auth";
/** `local`: the PKCE code verifier during a browser sign-in; memory only. */
export const CODE_VERIFIER_KEY = "quorvel-auth-code-verifier";
/** `session`: the note cursor. */
export const NOTE_CURSOR_KEY = "noteCursor";
/** `local`: encounter identifiers whose notes went in fully, oldest first (at most 500). */
export const INSERTED_ENCOUNTERS_KEY = "insertedEncounters";
/** `local`: true when "Confirm patient on new pages" is on. */
export const CONFIRM_FIRST_INSERT_KEY = "confirmFirstInsert";
/** `local`: true once the safety-check prompt of the note view was answered. */
export const CONFIRM_PROMPT_SEEN_KEY = "confirmPromptSeen";
/** `local`: true once the note view's first-use hint was dismissed. */
export const COACH_DISMISSED_KEY = "coachDismissed";
/** `local`: "whole" or "sections", how the note view last showed a note. */
export const NOTE_MODE_KEY = "noteMode";
/** `local`: true when the notes list hides fully inserted notes. */
export const HIDE_INSERTED_KEY = "hideInserted";
