// Every message the screens send, with its arguments and its reply: one map, so
// that a send answers the reply type of its own message and a handler group must
// answer what its messages promise. Arguments still arrive unchecked at the
// handlers (the test channel sends any JSON), so handlers validate them.
import type { AccountState } from "../account/state";
import type { ListPage } from "../data/encounters";
import type { NoNote, NoteResponse } from "../data/note";
import type { SearchResult } from "../data/search";
import type { AttemptResult } from "../insert/attempt";
import type { NoteCursor, NoteMode } from "../notes/cursor";
import type { Message } from "./dispatcher";
import type { ErrorResult } from "./errors";

type NoArguments = Record<never, never>;
type CursorReply = { cursor: NoteCursor };

export interface MessageMap {
  // the frame
  getCommands: { args: NoArguments; reply: { insertNext: string | null } };
  openShortcutSettings: { args: NoArguments; reply: { ok: true } };
  // the account
  getAuthState: { args: NoArguments; reply: AccountState };
  revalidateAuth: { args: NoArguments; reply: AccountState };
  signInWithPassword: { args: { email: string; password: string }; reply: AccountState };
  signInWithOAuth: { args: { provider: "google" | "apple" }; reply: AccountState };
  signOut: { args: NoArguments; reply: AccountState };
  selectPractice: { args: { practiceId: string }; reply: AccountState };
  // the notes data
  listEncounters: {
    args: { page?: number; pageSize?: number; patientId?: string; fresh?: boolean };
    reply: ListPage;
  };
  searchEncounters: { args: { q: string }; reply: SearchResult };
  getNote: { args: { transcriptionId: string; fresh?: boolean }; reply: NoteResponse | NoNote };
  prefetchNotes: { args: { transcriptionIds: string[] }; reply: { cached: string[] } };
  // the note cursor
  getNoteCursor: { args: NoArguments; reply: { cursor: NoteCursor | null } };
  setNoteCursor: { args: { cursor: NoteCursor }; reply: CursorReply };
  setNextSection: { args: { sectionId: string }; reply: CursorReply };
  setNoteMode: { args: { mode: NoteMode }; reply: CursorReply };
  resetSections: { args: NoArguments; reply: CursorReply };
  // inserting
  insertText: {
    args: { text: string; sectionId?: string; noteId?: string; force?: boolean };
    reply: AttemptResult;
  };
  getPagePatientName: { args: NoArguments; reply: { name: string | null } };
}

export type MessageType = keyof MessageMap;
export type MessageOf<T extends MessageType> = { type: T } & MessageMap[T]["args"];
export type ReplyOf<T extends MessageType> = MessageMap[T]["reply"];

/** What a send answers: the message's reply, or an error result (never a throw). */
export type AnswerOf<T extends MessageType> = ReplyOf<T> | ErrorResult;

/** The screens' message function. */
export type SendMessage = <T extends MessageType>(message: MessageOf<T>) => Promise<AnswerOf<T>>;

/** The handlers of the messages `T`, each answering its own reply. */
export type Handlers<T extends MessageType> = {
  [K in T]: (message: Message) => ReplyOf<K> | Promise<ReplyOf<K>>;
};
