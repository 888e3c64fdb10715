// The note view's footer: what the next shortcut press inserts, or why nothing.
import type { NoteCursor, NoteMode } from "../../notes/cursor";
import { footerOf, nextFooterText } from "./note-model";

export interface NoteFooterProps {
  cursor: NoteCursor | null;
  mode: NoteMode;
  chord: string | null | undefined;
  onUseThisNote: () => void;
  onStartOver: () => void;
  onSetShortcut: () => void;
}

export function NoteFooter(props: NoteFooterProps) {
  const footer = footerOf(props.cursor, props.mode, props.chord);
  switch (footer.kind) {
    case "other-note":
      return (
        <footer class="note-footer">
          <span>The shortcut is set to another note.</span>{" "}
          <button type="button" class="link-button" onClick={props.onUseThisNote}>
            Use this note
          </button>
        </footer>
      );
    case "all-inserted":
      return (
        <footer class="note-footer all-inserted">
          <span aria-hidden="true">{"\u2713"}</span> <span>All sections inserted</span>{" "}
          <button type="button" class="link-button" onClick={props.onStartOver}>
            Start over
          </button>
        </footer>
      );
    case "no-shortcut":
      return (
        <footer class="note-footer">
          <span>Shortcut not set ·</span>{" "}
          <button type="button" class="link-button" onClick={props.onSetShortcut}>
            Set shortcut
          </button>
        </footer>
      );
    case "next":
      // The chord's key cap alone reached screen readers; the footer names itself in full.
      return (
        <footer class="note-footer" role="status" aria-label={nextFooterText(footer, props.mode)}>
          <span>
            {"Next: "}
            <strong>{footer.title}</strong>
            {footer.again && props.mode === "sections" ? " (again)" : ""}
            {footer.chord && (
              <>
                {" \u00b7 click a field, press "}
                <kbd class="keycap">{footer.chord}</kbd>
              </>
            )}
          </span>
        </footer>
      );
  }
}
