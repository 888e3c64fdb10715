// One option of the notes list: an encounter or a patient found by the search.
import { Component } from "preact";
import { useState } from "preact/hooks";
import { UNNAMED_PATIENT } from "../note/note-model";
import { optionId, statusKind, statusWord, summaryLine, type ListOption } from "./list-model";

const textOf = (value: unknown) => (typeof value === "string" ? value.trim() : "");

interface RowProps<T extends ListOption["type"]> {
  option: Extract<ListOption, { type: T }>;
  highlighted: boolean;
  /** The list's entry animation is on: a row created now slides in. */
  animate: boolean;
  onActivate: () => void;
}

/** Whether this row was created while the entry animation was on (fixed for its life). */
const useEntering = (animate: boolean) => useState(animate)[0];

type EncounterRowProps = RowProps<"encounter"> & { inserted: boolean };

/**
 * A keystroke or a scroll re-renders the list; rows whose encounter and marks are
 * unchanged skip their work.
 */
export class EncounterRow extends Component<EncounterRowProps> {
  override shouldComponentUpdate(next: EncounterRowProps): boolean {
    const now = this.props;
    return (
      next.option.item !== now.option.item ||
      next.option.key !== now.option.key ||
      next.option.label !== now.option.label ||
      next.highlighted !== now.highlighted ||
      next.inserted !== now.inserted
    );
  }

  override render() {
    return <EncounterRowView {...this.props} />;
  }
}

function EncounterRowView({ option, highlighted, inserted, animate, onActivate }: EncounterRowProps) {
  const entering = useEntering(animate);
  const item = option.item;
  const kind = statusKind(item.status);
  const external = kind === "credit" || kind === "error";
  const line =
    kind === "ready" ? textOf(item.summary) || textOf(item.snippet) : summaryLine(kind);
  const chip = kind === "ready" ? null : statusWord(item.status);
  return (
    <div
      id={optionId(option.key)}
      data-key={option.key}
      class={`list-row kind-${kind}${highlighted ? " highlighted" : ""}${entering ? " entering" : ""}`}
      role="option"
      aria-selected={highlighted}
      aria-disabled={kind === "working" ? true : undefined}
      title={external ? "Opens in quorvel" : undefined}
      onClick={onActivate}
    >
      <div class="row-line">
        <span class="row-name">
          {textOf(item.patientName) || UNNAMED_PATIENT}
          {external && <span class="visually-hidden"> (opens quorvel)</span>}
        </span>
        <span class="row-time">{option.label}</span>
      </div>
      <div class="row-line">
        <span class="row-summary">{line}</span>
        {chip && <span class={`chip chip-${kind}`}>{chip}</span>}
        {kind === "ready" && inserted && (
          <span class="chip chip-inserted">
            <span aria-hidden="true">{"\u2713 "}</span>Inserted
          </span>
        )}
        {external && (
          <span class="external-mark" aria-hidden="true">
            {"\u2197"}
          </span>
        )}
      </div>
    </div>
  );
}

export function PatientRow({ option, highlighted, animate, onActivate }: RowProps<"patient">) {
  const entering = useEntering(animate);
  const patient = option.patient;
  const details = [textOf(patient.species), textOf(patient.ownerName)].filter((part) => part !== "").join(" \u00b7 ");
  return (
    <div
      id={optionId(option.key)}
      data-key={option.key}
      class={`list-row patient-row${highlighted ? " highlighted" : ""}${entering ? " entering" : ""}`}
      role="option"
      aria-selected={highlighted}
      onClick={onActivate}
    >
      <div class="row-line">
        <span class="row-name">{textOf(patient.name) || UNNAMED_PATIENT}</span>
        <span class="row-time">Patient</span>
      </div>
      <div class="row-line">
        <span class="row-summary">{details}</span>
      </div>
    </div>
  );
}
