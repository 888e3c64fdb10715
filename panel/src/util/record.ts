// Reading values that arrive as JSON: any non-null object has named fields to look at.

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}
