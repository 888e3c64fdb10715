// Times `sections` on a 100,000-character note. Run through `npm run bench`.
import { sections } from "../src/notes/sections";

const NOTE_LENGTH = 100_000;
const TARGET_MS = 5;

const RULE_BLOCKS = [
  "# Visit summary\nSeen for a recheck (2.4s).\n",
  "## **Subjective:**\nOwner reports *mild* limping since Monday (12.3s).  \n> Eating __well__, drinking normally.\n* appetite good\n+ no vomiting\n\n\n\n",
  "## Objective\nT 38.6 C, HR 112, RR 24 (3s)\n**Weight:** 4.6 kg\n- - -\nSee [the chart](https://charts.example/x) and `BCS 5/9`.\n#### Vitals detail\nsnake_case_word stays, ~~old~~ new.\n",
  "### Assessment\nLikely soft tissue injury of the _left_ forelimb.\n\n",
  "## Plan\nRest for 7 days.\n1. Meloxicam 0.1 mg/kg once daily\n2. Recheck in one week\n%%% INTERNAL ANALYSIS %%%\nModel reasoning that is never shown.\n",
];

/** Hundreds of short sections that exercise every cleaning and plain-text rule. */
export function manySectionsNote(length = NOTE_LENGTH): string {
  let note = "";
  for (let i = 0; note.length < length; i++) note += RULE_BLOCKS[i % RULE_BLOCKS.length];
  return note.slice(0, length);
}

/** The usual shape: the four SOAP headings with long bodies of the same markup. */
export function soapNote(length = NOTE_LENGTH): string {
  const line =
    "Owner reports *mild* limping (1.2s), **weight** 4.6 kg, see [chart](https://c.example) and `BCS 5/9`.  \n";
  const headings = ["## Subjective\n", "## Objective\n", "## Assessment\n", "## Plan\n"];
  const bodyLength = Math.ceil(length / headings.length);
  let note = "";
  for (const heading of headings) {
    let body = heading;
    while (body.length < bodyLength) body += body.length % 7 === 0 ? `* ${line}` : line;
    note += body;
  }
  return note.slice(0, length);
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]!;
}

/** Shapes that make backtracking patterns quadratic; each must stay linear. */
export function hostileNotes(length = NOTE_LENGTH): [name: string, note: string][] {
  const repeat = (unit: string) => unit.repeat(Math.ceil(length / unit.length)).slice(0, length);
  return [
    ["blank run", `## Plan\nRest${repeat(" ")}x`],
    ["tab run", `## Plan\nRest${repeat("\t")}x`],
    ["blank run before a bracket", `## Plan\n${repeat(" ")}(1.5 s)`],
    ["unclosed '**a '", `## Plan\n${repeat("**a ")}`],
    ["unclosed '__a '", `## Plan\n${repeat("__a ")}`],
    ["unclosed '~~a'", `## Plan\n${repeat("~~a")}~`],
    ["unclosed '[x]('", `## Plan\n${repeat("[x](")}`],
    ["unclosed '['", `## Plan\n${repeat("[a")}`],
    ["rule-like '- '", `## Plan\n${repeat("- ")}x`],
    ["heading with a blank run", `## Plan${repeat(" ")}:\nRest`],
  ];
}

function measure(name: string, note: string, runs = 300): void {
  const discharge = "## Home care\nKeep **Rex** quiet (1.5s).\n* short walks only\n";
  let count = 0;
  for (let i = 0; i < Math.min(30, runs); i++) count += sections(note, discharge).length;
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    count += sections(note, discharge).length;
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const median = percentile(times, 0.5);
  console.log(
    `sections, ${name} (${note.length.toLocaleString("en")} characters, ${sections(note, discharge).length} sections): ` +
      `median ${median.toFixed(2)} ms, p95 ${percentile(times, 0.95).toFixed(2)} ms ` +
      `(target under ${TARGET_MS} ms: ${median < TARGET_MS ? "met" : "MISSED"})`,
  );
  if (count === 0) console.log("no sections found");
}

measure("SOAP note", soapNote());
measure("many short sections", manySectionsNote());
for (const [name, note] of hostileNotes()) measure(`hostile: ${name}`, note, 40);
