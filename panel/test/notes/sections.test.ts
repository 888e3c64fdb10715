import { describe, expect, it } from "vitest";
import { sections } from "../../src/notes/sections";

type Expected = [id: string, title: string, plainText: string][];

const cases: { name: string; markdown: string; discharge?: string | null; expected: Expected }[] = [
  {
    name: "no section heading: the whole text is one 'Note' section",
    markdown: "Bright and alert.\nEating well.",
    expected: [["__preamble", "Note", "Bright and alert.\nEating well."]],
  },
  { name: "an empty note without discharge gives nothing", markdown: "", expected: [] },
  { name: "a blank note gives nothing", markdown: " \n\t\n", expected: [] },
  {
    name: "a '# Title' line alone before the first section makes no preamble",
    markdown: "# Visit for Rex\n## Subjective\nLimping.",
    expected: [["subjective", "Subjective", "Limping."]],
  },
  {
    name: "a '# Title' preamble keeps its other text and drops the title line",
    markdown: "# Visit for Rex\nSeen today.\n## Subjective\nLimping.",
    expected: [
      ["__preamble", "Note", "Seen today."],
      ["subjective", "Subjective", "Limping."],
    ],
  },
  {
    name: "'##Plan' and '####  Plan' are body lines; '### Plan' is a heading",
    markdown: "## Subjective\nA\n##Plan\n####  Plan\nB\n### Plan\nC",
    expected: [
      ["subjective", "Subjective", "A\n##Plan\nB"],
      ["plan", "Plan", "C"],
    ],
  },
  {
    name: "an indented heading is not a heading",
    markdown: "## Plan\nfirst\n  ## Not a heading\nrest",
    expected: [["plan", "Plan", "first\n  ## Not a heading\nrest"]],
  },
  {
    name: "repeated slugs get --N suffixes",
    markdown: "## Plan\nA\n## plan\nB\n### PLAN:\nC",
    expected: [
      ["plan", "Plan", "A"],
      ["plan--2", "plan", "B"],
      ["plan--3", "PLAN", "C"],
    ],
  },
  {
    name: "a heading of symbols only gives 'section' / 'Section'",
    markdown: "## ***\nText\n## ~~~\nMore",
    expected: [
      ["section", "Section", "Text"],
      ["section--2", "Section", "More"],
    ],
  },
  {
    name: "heading markup is stripped from slug and title, trailing colon dropped",
    markdown: "## **Plan:**\nRest.\n##\t`Follow`  _up_ :\nCall.",
    expected: [
      ["plan", "Plan", "Rest."],
      ["follow-up", "Follow up", "Call."],
    ],
  },
  {
    name: "slugs keep Unicode letters and digits",
    markdown: "## Évaluation 2 — Über\nOk.\n## 診断\nYes.",
    expected: [
      ["évaluation-2-über", "Évaluation 2 — Über", "Ok."],
      ["診断", "診断", "Yes."],
    ],
  },
  {
    name: "sections with only blanks, deeper headings or a rule disappear",
    markdown: "## Subjective\n\n\n## Objective\n#### Vitals\n## Assessment\n---\n## Plan\nRest.",
    expected: [["plan", "Plan", "Rest."]],
  },
  {
    name: "timing marks go; spaced or unit-less ones stay",
    markdown: "## Subjective\nLimping (3.2s)\tsince Monday(12s).\nWeight (3.2 s) and (3.2) kept.",
    expected: [["subjective", "Subjective", "Limping\tsince Monday.\nWeight (3.2 s) and (3.2) kept."]],
  },
  {
    name: "the internal analysis is cut within its own section only",
    markdown:
      "## Plan\nRest for a week.\n%%% INTERNAL ANALYSIS %%%\nModel notes.\n## Follow-up\nRecheck in 7 days.",
    expected: [
      ["plan", "Plan", "Rest for a week."],
      ["follow-up", "Follow-up", "Recheck in 7 days."],
    ],
  },
  {
    name: "a section holding only the internal analysis is dropped",
    markdown: "## Subjective\nA\n## Notes\n%%% INTERNAL ANALYSIS %%% secret",
    expected: [["subjective", "Subjective", "A"]],
  },
  {
    name: "inline rules never reach across a line break",
    markdown: "## Plan\na *b\nc* d\n_e\nf_ **g\nh** `i\nj` ~~k\nl~~ [m\n](n)\n*",
    expected: [["plan", "Plan", "a *b\nc* d\n_e\nf_ **g\nh** `i\nj` ~~k\nl~~ [m\n](n)\n*"]],
  },
  {
    name: "a lone carriage return does not start a line",
    markdown: "## Plan\nRest.\r## Not a heading",
    expected: [["plan", "Plan", "Rest.\r## Not a heading"]],
  },
  {
    name: "a heading on the last line with no body is dropped",
    markdown: "Intro\n## Plan\nRest.\n## Follow-up",
    expected: [
      ["__preamble", "Note", "Intro"],
      ["plan", "Plan", "Rest."],
    ],
  },
  {
    name: "CRLF lines, trailing blanks and long blank runs",
    markdown: "## Objective\r\nT 38.5   \r\n\r\n\r\n\r\nHR 120\t\r\n",
    expected: [["objective", "Objective", "T 38.5\n\nHR 120"]],
  },
  {
    name: "discharge text comes last and its inner heading is dropped",
    markdown: "## Plan\nRest.",
    discharge: "## Home care\nKeep him quiet.\n\n* Give food at 8",
    expected: [
      ["plan", "Plan", "Rest."],
      ["__discharge", "Discharge", "Keep him quiet.\n\n- Give food at 8"],
    ],
  },
  {
    name: "a white-space discharge adds nothing",
    markdown: "## Plan\nRest.",
    discharge: " \n\t ",
    expected: [["plan", "Plan", "Rest."]],
  },
  {
    name: "a discharge of headings only adds nothing",
    markdown: "",
    discharge: "## Home care\n### More",
    expected: [],
  },
  {
    name: "a discharge alone is the only section",
    markdown: "",
    discharge: "Call us (2s) if worse.",
    expected: [["__discharge", "Discharge", "Call us if worse."]],
  },
];

const inline: [input: string, plain: string][] = [
  ["**Weight:** 4.6 kg", "Weight: 4.6 kg"],
  ["__Weight__ 4.6 kg", "Weight 4.6 kg"],
  ["**a** and **b**", "a and b"],
  ["** not strong **", "** not strong **"],
  ["snake_case_word and 2*3*4", "snake_case_word and 2*3*4"],
  ["*soft* and _also soft_", "soft and also soft"],
  ["(*note*) and x*y*", "(note) and x*y*"],
  ["* item", "- item"],
  ["  + nested", "  - nested"],
  ["*emphasis at start*", "emphasis at start"],
  ["> quoted", "quoted"],
  ["  >quoted too", "  quoted too"],
  ["See [the guide](https://example.org) and ![x-ray](img.png)", "See the guide and x-ray"],
  ["Use `cone` daily", "Use cone daily"],
  ["~~old dose~~ new dose", "old dose new dose"],
  ["- - -", ""],
  ["***", ""],
  ["_ _ _ _", ""],
  ["###### Small heading", ""],
  ["#hashtag stays", "#hashtag stays"],
];

describe("sections", () => {
  it.each(cases)("$name", ({ markdown, discharge, expected }) => {
    const result = sections(markdown, discharge ?? null);
    expect(result.map((s) => [s.id, s.title, s.plainText])).toEqual(expected);
  });

  it.each(inline)("plain text of %j is %j", (input, plain) => {
    const result = sections(`## Plan\nstart\n${input}\nend`, null);
    const expected = plain === "" ? "start\nend" : `start\n${plain}\nend`;
    expect(result[0]?.plainText).toBe(expected);
  });

  it("keeps markdown in `markdown` and strips it only in `plainText`", () => {
    const [section] = sections("## Plan\n**Rest** (2.5s)  \n\n\n\n* walk", null);
    expect(section).toEqual({
      id: "plan",
      title: "Plan",
      markdown: "**Rest**\n\n* walk",
      plainText: "Rest\n\n- walk",
    });
  });

  it("is pure: the same input gives equal, independent results", () => {
    const note = "Intro\n## A\nx\n## A\ny";
    const first = sections(note, "d");
    first[0]!.title = "changed";
    expect(sections(note, "d")).toEqual([
      { id: "__preamble", title: "Note", markdown: "Intro", plainText: "Intro" },
      { id: "a", title: "A", markdown: "x", plainText: "x" },
      { id: "a--2", title: "A", markdown: "y", plainText: "y" },
      { id: "__discharge", title: "Discharge", markdown: "d", plainText: "d" },
    ]);
  });
});
