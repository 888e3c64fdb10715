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

// Applied in this order. Each rule works within one line; they run over the
// joined kept lines at once (multi-line mode, no pattern crosses a line break),
// which gives the same result as running them line by line, only faster. The
// first member is text the note must contain for the rule to possibly match.
const LINE_TRANSFORMS: [needle: string, pattern: RegExp, replacement: string][] = [
  [">", /^([ \t]*)> ?/gm, "$1"], // block quote marker
  ["", /^([ \t]*)[*+](?=[^\S\n])/gm, "$1-"], // "*" and "+" bullets become "-"
  ["](", /!?\[([^\]\n]*)\]\([^)\n]*\)/g, "$1"], // links and images keep their label
  ["`", /`([^`\n]*)`/g, "$1"], // inline code
  ["**", /\*\*(\S|\S.*?\S)\*\*/g, "$1"], // strong, shortest match
  ["__", /__(\S|\S.*?\S)__/g, "$1"],
  ["*", /(^|[^*\w])\*([^*\s]|[^*\s][^*\n]*?[^*\s])\*(?![*\w])/gm, "$1$2"], // emphasis, not inside words
  ["_", /(^|[^_\w])_([^_\s]|[^_\s][^_\n]*?[^_\s])_(?![_\w])/gm, "$1$2"],
  ["~~", /~~(.+?)~~/g, "$1"], // strikethrough
];

/** The section's `plainText`: headings and rules dropped, inline markdown removed. */
export function toPlainText(markdown: string): string {
  const kept = markdown.split("\n").filter((line) => !HEADING_LINE.test(line) && !RULE_LINE.test(line));
  let text = kept.join("\n");
  for (const [needle, pattern, replacement] of LINE_TRANSFORMS) {
    if (text.includes(needle)) text = text.replace(pattern, replacement);
  }
  return text.replace(EXTRA_NEWLINES, "\n\n").trim();
}
