// Splits a rendered note into its sections. A pure function of two strings.
import { cleanBody, toPlainText } from "./markdown-text";

export interface SectionRecord {
  id: string;
  title: string;
  markdown: string;
  plainText: string;
}

export const PREAMBLE_ID = "__preamble";
export const PREAMBLE_TITLE = "Note";
export const DISCHARGE_ID = "__discharge";
export const DISCHARGE_TITLE = "Discharge";

interface RawSection {
  id: string;
  title: string;
  body: string;
}

// Two or three "#" at the very start of a line, blanks, then something: levels 1
// and 4+ stay in the body. Matched over the whole note in one pass.
const SECTION_HEADING = /^(#{2,3})[ \t]+\S[^\n]*/gm;

export function sections(renderedMarkdown: string, dischargeText: string | null): SectionRecord[] {
  const raw = splitRawSections(normaliseLineBreaks(renderedMarkdown));
  const result: SectionRecord[] = [];
  for (const section of raw) {
    const record = finish(section);
    if (record) result.push(record);
  }
  if (dischargeText != null && dischargeText.trim() !== "") {
    const body = normaliseLineBreaks(dischargeText);
    const discharge = finish({ id: DISCHARGE_ID, title: DISCHARGE_TITLE, body });
    if (discharge) result.push(discharge);
  }
  return result;
}

/** Lines end at "\n" or "\r\n"; every rule after this sees "\n" only. A lone "\r" stays. */
function normaliseLineBreaks(text: string): string {
  return text.includes("\r\n") ? text.replace(/\r\n/g, "\n") : text;
}

function finish(section: RawSection): SectionRecord | null {
  const markdown = cleanBody(section.body);
  const plainText = toPlainText(markdown);
  return plainText === "" ? null : { id: section.id, title: section.title, markdown, plainText };
}

/**
 * Splits at heading lines. Bodies are slices of the note between them, so that
 * every body line keeps its "\n" (the last line of the note gets one too).
 */
function splitRawSections(source: string): RawSection[] {
  const found: RawSection[] = [];
  const slugCounts = new Map<string, number>();
  let preamble = "";
  let current: RawSection | null = null;
  let bodyStart = 0;
  for (const match of source.matchAll(SECTION_HEADING)) {
    // Multi-line "^" also matches after a lone "\r"; only "\n" ends a line here.
    if (match.index > 0 && source[match.index - 1] !== "\n") continue;
    const body = source.slice(bodyStart, match.index);
    if (current) current.body = body;
    else preamble = body;
    const stripped = stripHeading(match[0].slice(match[1]!.length));
    const slug = slugOf(stripped);
    const count = (slugCounts.get(slug) ?? 0) + 1;
    slugCounts.set(slug, count);
    current = { id: count === 1 ? slug : `${slug}--${count}`, title: titleOf(stripped), body: "" };
    found.push(current);
    bodyStart = match.index + match[0].length + 1;
  }
  const rest = source.slice(bodyStart) + "\n";
  if (current) current.body = rest;
  else preamble = rest;
  if (preamble.trim() !== "") found.unshift({ id: PREAMBLE_ID, title: PREAMBLE_TITLE, body: preamble });
  return found;
}

function stripHeading(text: string): string {
  return text.replace(/[*_`~]/g, "").replace(/\s+/g, " ").trim();
}

export function slugOf(stripped: string): string {
  const slug = stripped
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
  return slug === "" ? "section" : slug;
}

function titleOf(stripped: string): string {
  const title = stripped.replace(/\s*:$/, "");
  return title === "" ? "Section" : title;
}
