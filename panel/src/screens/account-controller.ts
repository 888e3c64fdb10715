/**
 * The frame's side of the account: which main screen shows, applying account
 * states, sign-out and practice switching with their toasts. Screens that change
 * the account (header, menus, the notes list's "Switch to Personal") go through
 * `selectPractice` and `signOut` here so that the frame follows.
 */
import { signal, type Signal } from "@preact/signals";
import { signedOutState, type AccountState } from "../account/state";
import { isErrorResult } from "../messages/errors";
import type { SendMessage } from "../messages/map";
import { errorText, SIGNED_OUT_TEXT } from "../messages/messenger";
import { isRecord } from "../util/record";
import type { Progress } from "./progress";
import type { Toasts } from "./toasts";

export type MainScreen = "loading" | "error" | "sign-in" | "setup" | "picker" | "panel";

export const SIGNED_OUT_TOAST = "Signed out.";
export const OFFLINE_SAVED_NOTES = "Can't reach quorvel right now. Showing your saved notes.";
export const OFFLINE_TOAST = "You're offline. quorvel will catch up when you're back online.";

export interface AccountController {
  /** The account as last applied; null until the first answer. */
  readonly account: Signal<AccountState | null>;
  readonly screen: Signal<MainScreen>;
  /** The error screen's text. */
  readonly loadError: Signal<string>;
  /** The insert shortcut as "getCommands" last answered. */
  readonly insertNext: Signal<string | null>;
  /** Loads the account state behind the loading screen (also the error screen's "Try again"). */
  start(): Promise<void>;
  apply(state: AccountState): void;
  applyRevalidated(state: AccountState): void;
  /** Any message answered "signed-out". */
  signedOut(): void;
  revalidate(): Promise<void>;
  signOut(): Promise<void>;
  /** Answers the message's result; an error (other than signed-out) is also shown as a toast. */
  selectPractice(practiceId: string): Promise<unknown>;
  refreshCommands(): Promise<void>;
}

const isAccountState = (value: unknown): value is AccountState =>
  isRecord(value) && typeof value.signedIn === "boolean";


export function screenFor(state: AccountState): MainScreen {
  if (!state.signedIn) return "sign-in";
  if (state.needsSetup === true) return "setup";
  if (state.practice === null && state.practices.length > 0) return "picker";
  return "panel";
}

export function createAccountController(send: SendMessage, toasts: Toasts, progress: Progress): AccountController {
  const account = signal<AccountState | null>(null);
  const screen = signal<MainScreen>("loading");
  const loadError = signal("");
  const insertNext = signal<string | null>(null);

  const controller: AccountController = {
    account,
    screen,
    loadError,
    insertNext,
    async start() {
      screen.value = "loading";
      const result = await progress.track(send({ type: "getAuthState" }));
      if (isErrorResult(result)) {
        if (result.error === "signed-out") return; // the signed-out callback has applied it
        loadError.value = errorText(result);
        screen.value = "error";
        return;
      }
      if (!isAccountState(result)) {
        loadError.value = errorText(result);
        screen.value = "error";
        return;
      }
      controller.apply(result);
      if (result.revalidating) {
        const fresh = await progress.track(send({ type: "revalidateAuth" }));
        if (isErrorResult(fresh)) {
          if (fresh.error === "network") toasts.show(OFFLINE_SAVED_NOTES);
        } else if (isAccountState(fresh)) controller.applyRevalidated(fresh);
      }
    },
    apply(state) {
      const { revalidating: _checking, ...rest } = state;
      account.value = state.revalidating ? state : rest;
      screen.value = screenFor(state);
      if (state.signedIn) void controller.refreshCommands();
    },
    applyRevalidated(state) {
      const before = account.value;
      if (before?.signedIn && !state.signedIn) toasts.show(SIGNED_OUT_TEXT);
      const same =
        before?.signedIn === true &&
        state.signedIn &&
        before.practice === state.practice &&
        (before.needsSetup ?? false) === (state.needsSetup ?? false);
      if (same && screen.value !== "loading" && screen.value !== "error") {
        const { revalidating: _checking, ...rest } = state;
        account.value = rest;
      } else controller.apply(state);
    },
    signedOut() {
      if (account.value?.signedIn) toasts.show(SIGNED_OUT_TEXT);
      controller.apply(signedOutState());
    },
    async revalidate() {
      const result = await progress.track(send({ type: "revalidateAuth" }));
      if (isAccountState(result)) controller.applyRevalidated(result);
    },
    async signOut() {
      await send({ type: "signOut" });
      controller.apply(signedOutState());
      toasts.show(SIGNED_OUT_TOAST);
    },
    async selectPractice(practiceId) {
      const result = await send({ type: "selectPractice", practiceId });
      if (isErrorResult(result)) {
        if (result.error !== "signed-out") toasts.show(errorText(result));
      } else if (isAccountState(result)) controller.apply(result);
      return result;
    },
    async refreshCommands() {
      const result = await send({ type: "getCommands" });
      if (!isErrorResult(result) && typeof result === "object" && result !== null) {
        insertNext.value = typeof result.insertNext === "string" ? result.insertNext : null;
      }
    },
  };
  return controller;
}
