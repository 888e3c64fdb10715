// Cleaning a section body and turning it into the plain text that is shown and
// inserted. Both are pure string functions.

const INTERNAL_MARKER = "%%% INTERNAL ANALYSIS %%%";
const TIMING_MARK = /[ \t]*\(\d+(?:\.\d+)?s\)/g;
const TRAILING_BLANKS = /[ \t]+$/gm;
const EXTRA_NEWLINES = /\n{3,}/g;

/** The section's `markdown`: internal analysis cut, timing marks and loose blanks removed. */
export function cleanBody(body: string): string {
  const cut = body.indexOf(INTERNAL_MARKER);
  const kept = cut >= 0 ? body.slice(0, cut) : body;
  return kept
    .replace(TIMING_MARK, "")
    .replace(TRAILING_BLANKS, "")
    .replace(EXTRA_NEWLINES, "\n\n")
    .trim();
}

const HEADING_LINE = /^#{1,6}[ \t]+/;
const RULE_LINE = /^\s*([-*_])(\s*\1){2,}\s*$/;

// Applied to every kept line, in this order.
const LINE_TRANSFORMS: [RegExp, string][] = [
  [/^([ \t]*)> ?/, "$1"], // block quote marker
  [/^([ \t]*)[*+](?=\s)/, "$1-"], // "*" and "+" bullets become "-"
  [/!?\[([^\]]*)\]\([^)]*\)/g, "$1"], // links and images keep their label
  [/`([^`]*)`/g, "$1"], // inline code
  [/\*\*(\S|\S.*?\S)\*\*/g, "$1"], // strong, shortest match
  [/__(\S|\S.*?\S)__/g, "$1"],
  [/(^|[^*\w])\*([^*\s]|[^*\s][^*]*?[^*\s])\*(?![*\w])/g, "$1$2"], // emphasis, not inside words
  [/(^|[^_\w])_([^_\s]|[^_\s][^_]*?[^_\s])_(?![_\w])/g, "$1$2"],
  [/~~(.+?)~~/g, "$1"], // strikethrough
];

/** The section's `plainText`: headings and rules dropped, inline markdown removed. */
export function toPlainText(markdown: string): string {
  const lines: string[] = [];
  for (const line of markdown.split("\n")) {
    if (HEADING_LINE.test(line) || RULE_LINE.test(line)) continue;
    let text = line;
    for (const [pattern, replacement] of LINE_TRANSFORMS) text = text.replace(pattern, replacement);
    lines.push(text);
  }
  return lines.join("\n").replace(EXTRA_NEWLINES, "\n\n").trim();
}
