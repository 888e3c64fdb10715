// Shapes of the native commands' arguments, results and event payloads.
import { isRecord } from "../util/record";

export type DockMode = "right" | "left" | "floating";
export type BadgeTone = "success" | "warning" | "error";

export interface HotkeyStatus {
  combo: string;
  active: boolean;
  conflict: boolean;
  allowlist: string[];
}

/** The focused field as the native side describes it (`get_target`, `target-changed`). */
export interface TargetRecord {
  kind: "field" | "opaque" | "none";
  reason?: "no-field" | "read-only" | "disabled" | "password" | "elevated" | "stale";
  key: string;
  windowKey: string;
  hwnd: number;
  process: string | null;
  remote: boolean;
  fieldName: string | null;
}

export interface InsertRequest {
  text: string;
  trigger: "hotkey" | "button";
  expectKey: string;
  copyOnFail: boolean;
}

export type InsertResult =
  | "inserted"
  | "unverified"
  | "partial"
  | "rejected"
  | "no-field"
  | "elevated"
  | "opaque"
  | "changed"
  | "keys-held"
  | "foreign";

export interface InsertOutcome {
  result: InsertResult;
  copied: boolean;
  clipboardChanged?: true;
}

export type UpdateState = "idle" | "none" | "managed" | "checking" | "downloading" | "ready" | "error";

export interface UpdateStatus {
  state: UpdateState;
  version?: string;
}

export type SignatureStatus =
  | { state: "signed"; publisher: string; thumbprint: string }
  | { state: "unsigned" }
  | { state: "invalid" };

export function isHotkeyStatus(value: unknown): value is HotkeyStatus {
  return isRecord(value) && typeof value.combo === "string";
}

export function isUpdateStatus(value: unknown): value is UpdateStatus {
  return isRecord(value) && typeof value.state === "string";
}

export interface AppInfo {
  version: string;
  buildEnv: string;
  scheme: string;
}

export interface NativeSettings {
  dock: DockMode;
  autostart: boolean;
  tray: boolean;
}

/** The page's HTTP route: one request handed to the native side. */
export interface HttpRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: string | null;
}

export interface HttpResponse {
  status: number;
  headers: Record<string, string>;
  body: string;
}

/** A request of the test channel (never sent by the shipped build). */
export interface TestCommand {
  id: string;
  command: unknown;
}
