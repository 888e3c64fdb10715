// What the list reads from an encounter on every keystroke, worked out once per
// encounter and day: its day group, its time label, and its patient name and
// summary in lower case for the local filter.
import { encounterTime, type DayGroup } from "../../util/time";
import type { EncounterItem } from "../../data/encounters";

export interface ItemFacts {
  group: DayGroup;
  label: string;
  /** Patient name and summary in lower case; empty when not text. */
  name: string;
  summary: string;
}

// Keyed by the item object: a refreshed page brings new objects, which are read afresh.
const known = new WeakMap<EncounterItem, ItemFacts & { day: number }>();

const lower = (value: unknown) => (typeof value === "string" ? value.toLowerCase() : "");

/** The facts of items as seen on `now`'s day; group and label follow when the day changes. */
export function factsOn(now: Date): (item: EncounterItem) => ItemFacts {
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  return (item) => {
    const seen = known.get(item);
    if (seen?.day === day) return seen;
    const facts = seen
      ? { ...seen, ...encounterTime(item.encounterDate, now), day }
      : { ...encounterTime(item.encounterDate, now), name: lower(item.patientName), summary: lower(item.summary), day };
    known.set(item, facts);
    return facts;
  };
}
