// The notes API: GET only, `{ok, data}` / `{ok: false, error}` envelopes, the
// bearer token and the practice header checked on every request.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { AuthService } from "./auth.js";
import { personalScope, type Dataset, type Encounter, type User } from "./data.js";
import { HttpFailure, sendJson } from "./http.js";

export const API_PREFIX = "/api/v1";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const MAX_QUERY = 200;
const MAX_PAGE_SIZE = 100;

export function sendOk(response: ServerResponse, data: unknown) {
  sendJson(response, 200, { ok: true, data });
}

export function sendError(response: ServerResponse, status: number, message: string, code: string) {
  sendJson(response, status, { ok: false, error: { message, code } });
}

function positive(value: string | null, name: string, fallback: number): number {
  if (value === null) return fallback;
  if (!/^[1-9][0-9]{0,5}$/.test(value)) throw new HttpFailure(400, `${name} must be a positive integer`, "bad_request");
  return Number(value);
}

function uuidParam(value: string, name: string): string {
  if (!UUID.test(value)) throw new HttpFailure(400, `${name} must be a UUID`, "bad_request");
  return value.toLowerCase();
}

/** A path segment as a UUID; a malformed percent-escape is bad input like any other non-UUID. */
function uuidSegment(segment: string, name: string): string {
  let decoded: string;
  try {
    decoded = decodeURIComponent(segment);
  } catch {
    throw new HttpFailure(400, `${name} must be a UUID`, "bad_request");
  }
  return uuidParam(decoded, name);
}

function listItem(encounter: Encounter) {
  return {
    id: encounter.id,
    status: encounter.status,
    patientId: encounter.patient.id,
    patientName: encounter.patient.name,
    encounterDate: encounter.encounterDate,
    createdAt: encounter.createdAt,
    summary: encounter.summary,
    audioDurationSeconds: encounter.audioDurationSeconds,
    hasSoapNote: encounter.notes.some((note) => note.isActive),
    failedStep: encounter.failedStep,
    finishedAt: encounter.finishedAt,
  };
}

export class NotesApi {
  constructor(
    private readonly data: Dataset,
    private readonly auth: AuthService,
  ) {}

  handle(request: IncomingMessage, response: ServerResponse, url: URL): void {
    if (request.method !== "GET") return sendError(response, 405, "Only GET is supported", "method_not_allowed");
    const user = this.auth.userOf(request);
    if (!user) return sendError(response, 401, "Sign in again", "unauthorized");
    const path = url.pathname.slice(API_PREFIX.length);
    if (path === "/me/terms-status") {
      return sendOk(response, { tosAccepted: user.tosAccepted, ppAccepted: user.ppAccepted });
    }
    if (path === "/practices/me") return sendOk(response, this.practicesOf(user));

    const scope = this.scopeOf(request, user);
    if (path === "/transcriptions") return sendOk(response, this.list(scope, url.searchParams));
    if (path === "/search") return sendOk(response, this.search(scope, url.searchParams));
    const parts = path.split("/").slice(1);
    if (parts[0] === "transcriptions" && parts.length >= 2 && parts.length <= 4) {
      const encounter = this.encounter(scope, uuidSegment(parts[1]!, "id"));
      if (parts.length === 2) return sendOk(response, listItem(encounter));
      if (parts[2] === "soap-notes" && parts.length === 3) {
        return sendOk(response, { items: encounter.notes.map((note) => ({ id: note.id, isActive: note.isActive })) });
      }
      if (parts[2] === "soap-notes" && parts.length === 4) {
        const noteId = uuidSegment(parts[3]!, "note id");
        const note = encounter.notes.find((n) => n.id === noteId);
        if (!note) throw new HttpFailure(404, "Note not found", "not_found");
        return sendOk(response, {
          id: note.id,
          transcriptionId: encounter.id,
          isActive: note.isActive,
          renderedMarkdown: note.renderedMarkdown,
          ...(note.dischargeMarkdown !== undefined ? { dischargeMarkdown: note.dischargeMarkdown } : {}),
          contentBlocks: note.contentBlocks,
          structuredSoapJson: note.structuredSoapJson,
          encounterDetails: { patientName: encounter.patient.name, species: encounter.patient.species },
        });
      }
    }
    throw new HttpFailure(404, "Not found", "not_found");
  }

  private practicesOf(user: User) {
    return this.data.practices
      .filter((practice) => practice.members[user.id])
      .map((practice) => ({
        id: practice.id,
        name: practice.name,
        role: practice.members[user.id]!.role,
        isDefault: practice.members[user.id]!.isDefault,
        activated: true,
        canSend: true,
      }));
  }

  /** Only the practice's own data, and only for its members; "personal" is the user's own. */
  private scopeOf(request: IncomingMessage, user: User): string {
    const header = request.headers["x-practice-id"];
    const practice = typeof header === "string" ? header.trim() : "";
    if (practice === "" || practice === "personal") return personalScope(user.id);
    if (!UUID.test(practice)) throw new HttpFailure(400, "X-Practice-Id must be a UUID or personal", "bad_request");
    if (!this.data.practices.some((p) => p.id === practice.toLowerCase() && p.members[user.id])) {
      throw new HttpFailure(403, "You are not a member of this practice", "forbidden");
    }
    return practice.toLowerCase();
  }

  private encounter(scope: string, id: string): Encounter {
    const found = (this.data.encounters.get(scope) ?? []).find((encounter) => encounter.id === id);
    if (!found) throw new HttpFailure(404, "Encounter not found", "not_found");
    return found;
  }

  private list(scope: string, query: URLSearchParams) {
    const page = positive(query.get("page"), "page", 1);
    const pageSize = Math.min(positive(query.get("pageSize"), "pageSize", 20), MAX_PAGE_SIZE);
    const patientId = query.get("patientId");
    let encounters = this.data.encounters.get(scope) ?? [];
    if (patientId !== null) {
      const id = uuidParam(patientId, "patientId");
      encounters = encounters.filter((encounter) => encounter.patient.id === id);
    }
    const totalCount = encounters.length;
    return {
      items: encounters.slice((page - 1) * pageSize, page * pageSize).map(listItem),
      pagination: { page, pageSize, totalCount, totalPages: Math.max(1, Math.ceil(totalCount / pageSize)) },
    };
  }

  private search(scope: string, query: URLSearchParams) {
    const q = (query.get("q") ?? "").trim();
    if (q.length > MAX_QUERY) throw new HttpFailure(400, "q must be at most 200 characters", "bad_request");
    if (q.length < 2) return { patients: [], encounters: [] };
    const needle = q.toLowerCase();
    const has = (text: string | null | undefined) => typeof text === "string" && text.toLowerCase().includes(needle);
    const patients = (this.data.patients.get(scope) ?? [])
      .filter((p) => has(p.name) || has(p.ownerName) || has(p.species))
      .slice(0, 10);
    const encounters = (this.data.encounters.get(scope) ?? [])
      .map((encounter) => {
        const text = encounter.notes.find((n) => n.isActive)?.renderedMarkdown ?? "";
        const at = text.toLowerCase().indexOf(needle);
        const matched = has(encounter.patient.name) || has(encounter.summary) || at >= 0;
        const snippet = at >= 0 ? `…${text.slice(Math.max(0, at - 30), at + needle.length + 30).replace(/\s+/g, " ")}…` : null;
        return matched ? { ...listItem(encounter), snippet } : null;
      })
      .filter((item) => item !== null)
      .slice(0, 20);
    return { patients, encounters };
  }
}
