// Argument rules of the data messages. Violations raise BadRequestError.
import { BadRequestError } from "../messages/errors";

export const MAX_PAGE_SIZE = 100;
export const MAX_QUERY_LENGTH = 200;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** A positive integer, or undefined when not given. */
export function positiveInteger(value: unknown, name: string): number | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isInteger(value) || value < 1) {
    throw new BadRequestError(`${name} must be a positive integer`);
  }
  return value;
}

export function pageSizeOf(value: unknown): number | undefined {
  const size = positiveInteger(value, "pageSize");
  return size === undefined ? undefined : Math.min(size, MAX_PAGE_SIZE);
}

/** An identifier in UUID form; it goes into request paths, so nothing else passes. */
export function uuid(value: unknown, name: string): string {
  if (typeof value !== "string" || value.trim() === "") throw new BadRequestError(`${name} is required`);
  if (!UUID.test(value)) throw new BadRequestError(`${name} must be a UUID`);
  return value;
}

export function optionalUuid(value: unknown, name: string): string | undefined {
  return value === undefined || value === null ? undefined : uuid(value, name);
}

export function searchQuery(value: unknown): string {
  if (typeof value !== "string" || value.length > MAX_QUERY_LENGTH) {
    throw new BadRequestError("q must be a string under 200 characters");
  }
  return value;
}

export function uuidList(value: unknown): string[] {
  if (!Array.isArray(value)) throw new BadRequestError("transcriptionIds must be an array");
  return value.map((item) => uuid(item, "transcriptionIds[]"));
}
