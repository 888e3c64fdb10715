// Cleaning a section body and turning it into the plain text that is shown and
// inserted. Both are pure string functions.
//
// Every rule here runs in time linear in the text: notes come from outside, and a
// pattern that backtracks over a long run of blanks or an unclosed "**" or "[x]("
// would freeze the panel. Rules that a regular expression cannot say without
// backtracking are written as scanners; the rest are anchored or bounded by a
// character the run cannot contain.

const INTERNAL_MARKER = "%%% INTERNAL ANALYSIS %%%";
const TIMING_MARK = /\(\d+(?:\.\d+)?s\)/g;
const EXTRA_NEWLINES = /\n{3,}/g;

/** The section's `markdown`: internal analysis cut, timing marks and loose blanks removed. */
export function cleanBody(body: string): string {
  const cut = body.indexOf(INTERNAL_MARKER);
  const kept = cut >= 0 ? body.slice(0, cut) : body;
  return trimLineEnds(removeTimingMarks(kept)).replace(EXTRA_NEWLINES, "\n\n").trim();
}

const isBlank = (char: string | undefined) => char === " " || char === "\t";

/** Removes every "(12.3s)" together with the spaces and tabs right before it. */
function removeTimingMarks(text: string): string {
  if (!text.includes("s)")) return text;
  let out = "";
  let from = 0;
  for (const match of text.matchAll(TIMING_MARK)) {
    let start = match.index;
    // Blanks before the mark go too, but never into text already written.
    while (start > from && isBlank(text[start - 1])) start--;
    out += text.slice(from, start);
    from = match.index + match[0].length;
  }
  return from === 0 ? text : out + text.slice(from);
}

/** Removes spaces and tabs at the end of every line. */
function trimLineEnds(text: string): string {
  return text
    .split("\n")
    .map((line) => {
      let end = line.length;
      while (end > 0 && isBlank(line[end - 1])) end--;
      return end === line.length ? line : line.slice(0, end);
    })
    .join("\n");
}

const HEADING_LINE = /^#{1,6}[ \t]+/;
const RULE_LINE = /^\s*([-*_])(\s*\1){2,}\s*$/;

type Transform = (text: string) => string;
const regexTransform =
  (pattern: RegExp, replacement: string): Transform =>
  (text) =>
    text.replace(pattern, replacement);

// Applied in this order. Each rule works within one line; they run over the
// joined kept lines at once (multi-line mode, no pattern crosses a line break),
// which gives the same result as running them line by line, only faster. The
// first member is text the note must contain for the rule to possibly match.
const LINE_TRANSFORMS: [needle: string, transform: Transform][] = [
  [">", regexTransform(/^([ \t]*)> ?/gm, "$1")], // block quote marker
  ["", regexTransform(/^([ \t]*)[*+](?=[^\S\n])/gm, "$1-")], // "*" and "+" bullets become "-"
  ["](", replaceLinks], // links and images keep their label
  ["`", regexTransform(/`([^`\n]*)`/g, "$1")], // inline code
  ["**", (text) => replaceDelimited(text, "**", true)], // strong, shortest match
  ["__", (text) => replaceDelimited(text, "__", true)],
  // Emphasis, not inside words. The content holds no "*" (or "_"), so a failed
  // attempt stops at the next one: linear.
  ["*", regexTransform(/(^|[^*\w])\*([^*\s]|[^*\s][^*\n]*?[^*\s])\*(?![*\w])/gm, "$1$2")],
  ["_", regexTransform(/(^|[^_\w])_([^_\s]|[^_\s][^_\n]*?[^_\s])_(?![_\w])/gm, "$1$2")],
  ["~~", (text) => replaceDelimited(text, "~~", false)], // strikethrough
];

/** The section's `plainText`: headings and rules dropped, inline markdown removed. */
export function toPlainText(markdown: string): string {
  const kept = markdown.split("\n").filter((line) => !HEADING_LINE.test(line) && !RULE_LINE.test(line));
  let text = kept.join("\n");
  for (const [needle, transform] of LINE_TRANSFORMS) {
    if (text.includes(needle)) text = transform(text);
  }
  return text.replace(EXTRA_NEWLINES, "\n\n").trim();
}

// What "." does not match: a delimited span never reaches across these.
const isLineBreak = (char: string | undefined) =>
  char === "\n" || char === "\r" || char === "\u2028" || char === "\u2029";
const NON_SPACE = /\S/;
function isNonSpace(char: string | undefined): boolean {
  if (char === undefined) return false;
  const code = char.charCodeAt(0);
  return code > 0x20 && code < 0x7f ? true : NON_SPACE.test(char);
}

/**
 * Replaces every `<d>text<d>` by its text, scanning left to right and taking the
 * shortest span, as `/<d>(.+?)<d>/g` would (with `strong`, as
 * `/<d>(\S|\S.*?\S)<d>/g`: the text starts and ends with a non-space). One pass
 * from the right first finds, for every position, the nearest closing delimiter
 * reachable without a line break, so no opening ever scans the rest of the line.
 */
function replaceDelimited(text: string, delimiter: string, strong: boolean): string {
  const size = delimiter.length;
  const length = text.length;
  // nearestClose[i]: the first c >= i where a closing delimiter may start, with no
  // line break in [i, c); -1 when there is none.
  const nearestClose = new Int32Array(length + 1).fill(-1);
  for (let i = length - 1; i >= 0; i--) {
    const closes =
      text[i] === delimiter[0] && text.startsWith(delimiter, i) && (!strong || isNonSpace(text[i - 1]));
    if (closes) nearestClose[i] = i;
    else nearestClose[i] = isLineBreak(text[i]) ? -1 : nearestClose[i + 1]!;
  }
  let out = "";
  let from = 0;
  let at = text.indexOf(delimiter);
  while (at >= 0) {
    const start = at + size;
    const contentOk = strong ? isNonSpace(text[start]) : !isLineBreak(text[start]) && start < length;
    const close = contentOk && start + 1 <= length ? nearestClose[start + 1]! : -1;
    if (close >= 0) {
      out += text.slice(from, at) + text.slice(start, close);
      from = close + size;
      at = text.indexOf(delimiter, from);
    } else {
      at = text.indexOf(delimiter, at + 1);
    }
  }
  return from === 0 ? text : out + text.slice(from);
}

/**
 * Replaces every `[label](target)` and `![label](target)` by its label, as
 * `/!?\[([^\]\n]*)\]\([^)\n]*\)/g` would, in one pass: the label ends at the first
 * "]" and the target at the first ")" after it, both within the line.
 */
function replaceLinks(text: string): string {
  let out = "";
  let from = 0;
  let at = text.indexOf("[");
  // The next "]" and ")" at or after a position, found once and reused while
  // the scan has not passed them.
  let bracket = -2;
  let paren = -2;
  let newline = -2;
  const next = (char: string, cached: number, position: number) =>
    cached === -1 || cached >= position ? cached : text.indexOf(char, position);
  while (at >= 0) {
    bracket = next("]", bracket, at + 1);
    if (bracket < 0) break; // no label can close any more
    newline = next("\n", newline, at + 1);
    const lineEnd = newline;
    if (lineEnd >= 0 && lineEnd < bracket) {
      // This label would cross a line break: go on on the next line.
      at = text.indexOf("[", lineEnd + 1);
      continue;
    }
    if (text[bracket + 1] !== "(") {
      // Every "[" up to this "]" ends its label here too and fails the same way.
      at = text.indexOf("[", bracket + 1);
      continue;
    }
    paren = next(")", paren, bracket + 2);
    if (paren < 0) break; // no target can close any more
    if (lineEnd >= 0 && lineEnd < paren) {
      at = text.indexOf("[", lineEnd + 1);
      continue;
    }
    const start = at > from && text[at - 1] === "!" ? at - 1 : at;
    out += text.slice(from, start) + text.slice(at + 1, bracket);
    from = paren + 1;
    at = text.indexOf("[", from);
  }
  return from === 0 ? text : out + text.slice(from);
}
