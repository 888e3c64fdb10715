import { describe, expect, it } from "vitest";
import { cleanBody, toPlainText } from "../../src/notes/markdown-text";
import { sections } from "../../src/notes/sections";

// The rules as plain regular expressions: what the scanners must give, on short
// texts where backtracking costs nothing.
const reference = {
  clean: (body: string) =>
    body
      .replace(/[ \t]*\(\d+(?:\.\d+)?s\)/g, "")
      .replace(/[ \t]+$/gm, "")
      .replace(/\n{3,}/g, "\n\n")
      .trim(),
  inline: (text: string) =>
    text
      .replace(/^([ \t]*)> ?/gm, "$1")
      .replace(/^([ \t]*)[*+](?=[^\S\n])/gm, "$1-")
      .replace(/!?\[([^\]\n]*)\]\([^)\n]*\)/g, "$1")
      .replace(/`([^`\n]*)`/g, "$1")
      .replace(/\*\*(\S|\S.*?\S)\*\*/g, "$1")
      .replace(/__(\S|\S.*?\S)__/g, "$1")
      .replace(/(^|[^*\w])\*([^*\s]|[^*\s][^*\n]*?[^*\s])\*(?![*\w])/gm, "$1$2")
      .replace(/(^|[^_\w])_([^_\s]|[^_\s][^_\n]*?[^_\s])_(?![_\w])/gm, "$1$2")
      .replace(/~~(.+?)~~/g, "$1")
      .replace(/\n{3,}/g, "\n\n")
      .trim(),
};

/** Small deterministic generator, so a failure names a reproducible case. */
function randomTexts(alphabet: string[], count: number, maxLength: number, start: number): string[] {
  let state = start;
  const random = () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
  return Array.from({ length: count }, () => {
    let text = "";
    const length = Math.floor(random() * maxLength);
    for (let i = 0; i < length; i++) text += alphabet[Math.floor(random() * alphabet.length)];
    return text;
  });
}

describe("text rules scan in one pass and say what the patterns say", () => {
  it("inline markup: strong, emphasis, strikethrough, code and links", () => {
    // Pieces rather than single characters, so that whole spans and links turn up often.
    const alphabet = ["*", "**", "_", "__", "~~", "[", "]", "](", "[a](b)", "(", ")", "!", "`", " ", "a", "b", "\n", "\r", ">", "+"];
    for (const text of randomTexts(alphabet, 6000, 14, 7)) {
      // Heading and rule lines are dropped before these rules; keep them out.
      const kept = text
        .split("\n")
        .filter((line) => !/^#{1,6}[ \t]+/.test(line) && !/^\s*([-*_])(\s*\1){2,}\s*$/.test(line))
        .join("\n");
      expect([text, toPlainText(text)]).toEqual([text, reference.inline(kept)]);
    }
  });

  it("cleaning: timing marks with their blanks, blanks at line ends", () => {
    const alphabet = [" ", " ", "\t", "(", ")", "1", "2", ".", "s", "x", "\n", "\n"];
    for (const text of randomTexts(alphabet, 6000, 26, 11)) {
      expect([text, cleanBody(text)]).toEqual([text, reference.clean(text)]);
    }
  });

  it.each([
    ["blank run before a mark that is not one", `a${" ".repeat(40)}(3 s)`, `a${" ".repeat(40)}(3 s)`],
    ["marks one after another", "a (1s)(2.5s)\t(3s) b", "a b"],
    ["blanks before a line break", "a \t \nb\t", "a\nb"],
  ])("%s", (_name, body, cleaned) => {
    expect(cleanBody(body)).toBe(cleaned);
  });

  it.each([
    ["unclosed strong runs", "**a **a **a", "**a **a **a"],
    ["strong closes at the nearest non-space before the delimiter", "**a **b** c**", "a **b c**"],
    ["unclosed link targets", "[x]([y](z", "[x]([y](z"],
    ["an image after a consumed link", "[a](b)![c](d)", "ac"],
    ["a label cut by a line break", "[a\n](b) [c](d)", "[a\n](b) c"],
    ["nested brackets take the inner label", "[[a](b)", "[a"],
  ])("%s", (_name, input, plain) => {
    expect(toPlainText(input)).toBe(plain);
  });
});

describe("line breaks", () => {
  it("a CR LF discharge text is cleaned like the note", () => {
    const [plan, discharge] = sections("## Plan\r\nRest.\r\n", "Call us.  \r\n\r\n\r\n\r\nWalk (2s) daily.\r\n");
    expect(plan!.plainText).toBe("Rest.");
    expect(discharge).toEqual({
      id: "__discharge",
      title: "Discharge",
      markdown: "Call us.\n\nWalk daily.",
      plainText: "Call us.\n\nWalk daily.",
    });
  });
});
