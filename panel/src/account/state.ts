// The account state every account message answers with, and the pure rules that
// build it: the profile from the auth client's user, practice records and the choice.

export const PERSONAL = "personal";
export const PRACTICE_SELECTION_KEY = "practiceSelection";
export const INSERTED_ENCOUNTERS_KEY = "insertedEncounters";

export interface PracticeRecord {
  id: string;
  name: string;
  role: string;
  isDefault: boolean;
  activated?: unknown;
  canSend?: unknown;
}

export interface Profile {
  email: string | null;
  displayName: string | null;
  avatarUrl: string | null;
}

export interface AccountState extends Profile {
  signedIn: boolean;
  /** The chosen practice, "personal", or null while a choice is needed. */
  practice: string | null;
  practices: PracticeRecord[];
  needsSetup?: boolean;
  revalidating?: true;
}

/** What the `session` area keeps as the last known account (`authSnapshot`). */
export interface AuthSnapshot extends Profile {
  practice: string | null;
  practices: PracticeRecord[];
  needsSetup?: boolean;
}

export function signedOutState(): AccountState {
  return { signedIn: false, email: null, displayName: null, avatarUrl: null, practice: null, practices: [] };
}

const ROLE_LABELS: Record<string, string> = {
  owner: "Owner",
  admin: "Admin",
  veterinarian: "Veterinarian",
  technician: "Technician",
  receptionist: "Receptionist",
};

export function roleLabel(role: string): string {
  return Object.prototype.hasOwnProperty.call(ROLE_LABELS, role) ? ROLE_LABELS[role]! : role;
}

const record = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};

function trimmed(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  return text === "" ? null : text;
}

/** The profile shown for a user of the auth client. */
export function profileOf(user: unknown): Profile {
  const fields = record(user);
  const meta = record(fields.user_metadata);
  const avatar = trimmed(meta.avatar_url) ?? trimmed(meta.picture);
  return {
    email: typeof fields.email === "string" && fields.email !== "" ? fields.email : null,
    displayName: trimmed(meta.full_name) ?? trimmed(meta.name),
    // Only https pictures: the page loads nothing from anywhere else.
    avatarUrl: avatar !== null && /^https:\/\//i.test(avatar) ? avatar : null,
  };
}

/** The practice records of a "/api/v1/practices/me" answer; null when it is not a list. */
export function practiceRecords(data: unknown): PracticeRecord[] | null {
  if (!Array.isArray(data)) return null;
  const practices: PracticeRecord[] = [];
  for (const item of data) {
    const fields = record(item);
    if (typeof fields.id !== "string" || fields.id === "") continue;
    practices.push({
      id: fields.id,
      name: typeof fields.name === "string" ? fields.name : "",
      role: typeof fields.role === "string" ? fields.role : "",
      isDefault: fields.isDefault === true,
      activated: fields.activated,
      canSend: fields.canSend,
    });
  }
  return practices;
}

/**
 * The practice to use, given what was saved and what the user belongs to; null
 * when the user has to choose.
 */
export function choosePractice(saved: unknown, practices: readonly PracticeRecord[]): string | null {
  if (practices.length === 0) return PERSONAL;
  if (saved === PERSONAL) return PERSONAL;
  if (typeof saved === "string" && saved !== "") {
    return practices.some((practice) => practice.id === saved) ? saved : PERSONAL;
  }
  const defaults = practices.filter((practice) => practice.isDefault);
  return defaults.length === 1 ? defaults[0]!.id : null;
}

/** A snapshot read back from the `session` area, or null when it has no practices list. */
export function storedSnapshot(value: unknown): AuthSnapshot | null {
  const fields = record(value);
  if (!Array.isArray(fields.practices)) return null;
  const snapshot: AuthSnapshot = {
    email: typeof fields.email === "string" ? fields.email : null,
    displayName: typeof fields.displayName === "string" ? fields.displayName : null,
    avatarUrl: typeof fields.avatarUrl === "string" ? fields.avatarUrl : null,
    practice: typeof fields.practice === "string" ? fields.practice : null,
    practices: fields.practices as PracticeRecord[],
  };
  if (typeof fields.needsSetup === "boolean") snapshot.needsSetup = fields.needsSetup;
  return snapshot;
}
