// How encounter times read in the list and the note header. Days are counted
// between local midnights, so a note from 23:30 yesterday is "Yesterday".

const DAY_MS = 86_400_000;

function parse(value: unknown): Date | null {
  if (typeof value !== "string" && typeof value !== "number") return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

function midnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

// Rounded: a day with a daylight-saving change is 23 or 25 hours long.
const daysBetween = (date: Date, now: Date) => Math.round((midnight(now) - midnight(date)) / DAY_MS);

/** Whole days from the encounter's local midnight to today's; null when unreadable. */
export function dayDifference(value: unknown, now: Date = new Date()): number | null {
  const date = parse(value);
  return date ? daysBetween(date, now) : null;
}

export type DayGroup = "Today" | "Yesterday" | "Earlier";
export const DAY_GROUPS: readonly DayGroup[] = ["Today", "Yesterday", "Earlier"];

export function dayGroup(value: unknown, now: Date = new Date()): DayGroup {
  const days = dayDifference(value, now);
  return days === null ? "Earlier" : groupOf(days);
}

function groupOf(days: number): DayGroup {
  if (days <= 0) return "Today";
  return days === 1 ? "Yesterday" : "Earlier";
}

// Formatters are made once: building one per row costs more than the row itself.
let formats: { zone: string; clock: Intl.DateTimeFormat; day: Intl.DateTimeFormat; dayYear: Intl.DateTimeFormat } | null = null;
function format() {
  // The user's zone can change while the panel runs; its winter and summer
  // offsets tell it apart cheaply.
  const zone = `${new Date(2000, 0, 1).getTimezoneOffset()}/${new Date(2000, 6, 1).getTimezoneOffset()}`;
  if (formats?.zone !== zone) {
    formats = {
      zone,
      clock: new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" }),
      day: new Intl.DateTimeFormat(undefined, { weekday: "short", month: "short", day: "numeric" }),
      dayYear: new Intl.DateTimeFormat(undefined, { weekday: "short", month: "short", day: "numeric", year: "numeric" }),
    };
  }
  return formats;
}

const clock = (date: Date) => format().clock.format(date);

function dateLabel(date: Date, now: Date): string {
  return (date.getFullYear() === now.getFullYear() ? format().day : format().dayYear).format(date);
}

/** Time of day for today and yesterday, else the short date; empty when unreadable. */
export function timeLabel(value: unknown, now: Date = new Date()): string {
  return encounterTime(value, now).label;
}

/** The day group and the time label of one date, read once. */
export function encounterTime(value: unknown, now: Date = new Date()): { group: DayGroup; label: string } {
  const date = parse(value);
  if (!date) return { group: "Earlier", label: "" };
  const days = daysBetween(date, now);
  return { group: groupOf(days), label: days === 0 || days === 1 ? clock(date) : dateLabel(date, now) };
}

/** The hover text of the note header's time. */
export function fullTime(value: unknown, now: Date = new Date()): string {
  const date = parse(value);
  if (!date) return "";
  const days = dayDifference(date.getTime(), now)!;
  if (days === 0) return `Today, ${clock(date)}`;
  if (days === 1) return `Yesterday, ${clock(date)}`;
  return `${dateLabel(date, now)}, ${clock(date)}`;
}
