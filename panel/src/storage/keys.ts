// Storage keys that more than one module needs.

/** `local`: the sign-in session as the auth client's JSON text; persisted through the vault. */
export const AUTH_KEY = "quorvel-auth";
/** `local`: the PKCE code verifier during a browser sign-in; memory only. */
export const CODE_VERIFIER_KEY = "quorvel-auth-code-verifier";
/** `session`: the note cursor. */
export const NOTE_CURSOR_KEY = "noteCursor";
/** `local`: true when "Confirm patient on new pages" is on. */
export const CONFIRM_FIRST_INSERT_KEY = "confirmFirstInsert";
