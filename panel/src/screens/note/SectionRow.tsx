// One section of the note view (or the whole-note row): folded to one line once
// it is in, else its title, Insert and Copy, its text and a notice line.
import { noticeText, type Notice } from "../../insert/texts";
import { DISCHARGE_ID } from "../../notes/sections";
import { FAILED_LINE, insertLabel, isCollapsed, snippet, UNVERIFIED_LINE } from "./note-model";

export const DISCHARGE_LINE = "Send this to the client from quorvel, or paste it here.";

export interface SectionRowProps {
  entry: { id: string; title: string; text: string; state: string; unverified?: true };
  index: number;
  next: boolean;
  pickable: boolean;
  notice: Notice | undefined;
  chord: string | null | undefined;
  /** An insert from any row is in flight. */
  busy: boolean;
  /** This row's insert is in flight. */
  inFlight: boolean;
  slow: boolean;
  copied: boolean;
  onInsert: (text: string, force: boolean) => void;
  onCopy: (text: string) => void;
  /** Makes this row the next one; `visible` tells whether it was fully in sight. */
  onPick?: (visible: boolean) => void;
}

function fullyVisible(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  const scroller = element.closest(".note-body")?.getBoundingClientRect();
  return !scroller || (box.top >= scroller.top && box.bottom <= scroller.bottom);
}

export function SectionRow(props: SectionRowProps) {
  const { entry, next, pickable, notice, chord } = props;
  const done = entry.state === "done";
  const unverified = done && entry.unverified === true;
  const facts = { next, done, unverified, slow: props.slow, notice, chord, pickable };
  const pick = (event: Event) => props.onPick?.(fullyVisible(event.currentTarget as HTMLElement));
  const srState = unverified ? " (pasted, not checked)" : done ? " (inserted)" : "";

  if (isCollapsed(facts)) {
    return (
      <div class="section-row collapsed" data-index={props.index}>
        <button type="button" class="row-pick" title="Make this next" onClick={pick}>
          <span class="check" aria-hidden="true">
            {"\u2713"}
          </span>
          <span class="row-title">
            {entry.title}
            <span class="visually-hidden">{srState}</span>
          </span>
          <span class="row-snippet">{snippet(entry.text)}</span>
          <span class="chevron" aria-hidden="true">
            {"\u203A"}
          </span>
        </button>
      </div>
    );
  }

  const sameField = notice?.kind === "same-field";
  const line = notice
    ? noticeText(notice, chord ?? null)
    : entry.state === "failed"
      ? FAILED_LINE
      : unverified
        ? UNVERIFIED_LINE
        : null;

  // A click on a row that is not next picks it, unless it hit a control or ends a selection.
  const onRowClick = (event: MouseEvent) => {
    if (!pickable || next) return;
    const target = event.target as Element;
    if (target.closest("button, a")) return;
    if ((window.getSelection()?.toString() ?? "") !== "") return;
    props.onPick?.(fullyVisible(event.currentTarget as HTMLElement));
  };

  const titleContent = (
    <>
      {done && (
        <span class="check" aria-hidden="true">
          {"\u2713 "}
        </span>
      )}
      {entry.title}
      <span class="visually-hidden">{srState}</span>
    </>
  );
  return (
    <div
      class={`section-row${next ? " next" : ""}${done ? " done" : ""}${pickable && !next ? " pickable" : ""}`}
      data-index={props.index}
      onClick={onRowClick}
    >
      <div class="row-head">
        {pickable ? (
          <button
            type="button"
            class="row-title title-button"
            title={next ? "Next to insert" : "Make this next"}
            onClick={(event) => {
              event.stopPropagation();
              pick(event);
            }}
          >
            {titleContent}
          </button>
        ) : (
          <span class="row-title" title={next ? "Next to insert" : undefined}>
            {titleContent}
          </span>
        )}
        <span class="row-actions">
          <button
            type="button"
            class={`insert-button${next || sameField ? " primary" : ""}`}
            disabled={props.inFlight}
            onClick={() => {
              if (!props.busy) props.onInsert(entry.text, sameField);
            }}
          >
            {insertLabel(facts)}
          </button>
          <button type="button" class="copy-button" onClick={() => props.onCopy(entry.text)}>
            {props.copied ? "Copied" : "Copy"}
          </button>
        </span>
      </div>
      {entry.id === DISCHARGE_ID && <p class="discharge-line">{DISCHARGE_LINE}</p>}
      <p class={`row-text${next ? "" : " clamped"}`}>{entry.text}</p>
      {line && (
        <p class="row-notice" role="status">
          {line}
        </p>
      )}
    </div>
  );
}
