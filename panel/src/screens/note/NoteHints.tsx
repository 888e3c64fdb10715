// The note view's first-use hint and the safety-check prompt.

export function CoachHint({ chord, onDismiss }: { chord: string | null | undefined; onDismiss: () => void }) {
  return (
    <div class="hint-card" role="note">
      <p>
        {chord ? (
          <>
            Click a field in your patient record, then press <kbd class="keycap">{chord}</kbd>. Each press inserts
            the next section.
          </>
        ) : (
          "Click a field in your patient record, then click Insert. Each section goes into the field you clicked."
        )}
      </p>
      <button type="button" class="small-button" onClick={onDismiss}>
        Got it
      </button>
    </div>
  );
}

export function SafetyPrompt({ chord, onAnswer }: { chord: string | null | undefined; onAnswer: (turnOn: boolean) => void }) {
  return (
    <div class="hint-card" role="note">
      <p>
        <strong>Want a safety check?</strong>
        {" quorvel can ask you to press"} {chord ? <kbd class="keycap">{chord}</kbd> : "the shortcut"}
        {" twice before the first section on each new page, so a note never lands in the wrong record."}
      </p>
      <div class="hint-actions">
        <button type="button" class="small-button primary" onClick={() => onAnswer(true)}>
          Turn on
        </button>
        <button type="button" class="small-button" onClick={() => onAnswer(false)}>
          No thanks
        </button>
      </div>
      <p class="hint-footnote">You can change this any time from the three-dot menu at the top right.</p>
    </div>
  );
}
