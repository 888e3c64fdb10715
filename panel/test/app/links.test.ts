import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installActivation, takesKeyboardInput } from "../../src/app/activation";
import { installLinkHandling } from "../../src/app/links";

describe("links and windows", () => {
  let opened: string[];
  let uninstall: () => void;
  beforeEach(() => {
    opened = [];
    uninstall = installLinkHandling(window, async (url) => {
      opened.push(url);
    });
  });
  afterEach(() => {
    uninstall();
    document.body.innerHTML = "";
  });

  it.each([
    ["https://quorvel.example/help", true],
    ["HTTPS://Quorvel.example/", true],
    ["HtTpS://x.example", true],
    ["http://quorvel.example/", false],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["/relative", false],
    [" https://leading-space.example", false],
    ["", false],
  ])("window.open(%j) hands it to the browser: %s", (url, external) => {
    expect(window.open(url)).toBeNull();
    expect(opened).toEqual(external ? [url] : []);
  });

  it("a URL object is read as its text", () => {
    window.open(new URL("https://a.example/b"));
    expect(opened).toEqual(["https://a.example/b"]);
  });

  // [markup, handed to the browser, navigation cancelled, later listeners skipped]
  it.each([
    ['<a href="https://docs.example/x"><span id="t">Docs</span></a>', ["https://docs.example/x"], true, true],
    ['<a href="HTTPS://docs.example/"><span id="t">Docs</span></a>', ["HTTPS://docs.example/"], true, true],
    ['<a href="http://docs.example/"><span id="t">Docs</span></a>', [], true, false],
    ['<a href="help.html"><span id="t">Help</span></a>', [], true, false],
    ['<a href="#top"><span id="t">Top</span></a>', [], true, false],
    ['<a href="javascript:void(0)"><span id="t">Script</span></a>', [], true, false],
    ['<map name="m"><area id="t" href="ftp://files.example/"></map>', [], true, false],
    ['<a><span id="t">No address</span></a>', [], false, false],
    ['<button><span id="t">Not a link</span></button>', [], false, false],
  ])("a click inside %s", (html, expected, cancelled, stopped) => {
    document.body.innerHTML = html;
    const later = vi.fn();
    document.body.addEventListener("click", later);
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    document.getElementById("t")!.dispatchEvent(event);
    expect(opened).toEqual(expected);
    expect(event.defaultPrevented).toBe(cancelled);
    expect(later).toHaveBeenCalledTimes(stopped ? 0 : 1);
    document.body.removeEventListener("click", later);
  });

  it("a middle click on any link is cancelled and opens nothing by itself", () => {
    document.body.innerHTML = '<a href="https://docs.example/x" id="a">Docs</a><a href="http://x.example" id="b">X</a>';
    for (const id of ["a", "b"]) {
      const event = new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 });
      document.getElementById(id)!.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
    expect(opened).toEqual([]);
  });

  it("a failing open_external is ignored", async () => {
    uninstall();
    uninstall = installLinkHandling(window, () => Promise.reject(new Error("no browser")));
    expect(() => window.open("https://a.example")).not.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
});

describe("pointer-press activation", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it.each([
    ['<input id="t">', true],
    ['<input id="t" type="search">', true],
    ['<input id="t" type="EMAIL">', true],
    ['<input id="t" type="checkbox">', false],
    ['<input id="t" type="Radio">', false],
    ['<input id="t" type="button">', false],
    ['<input id="t" type="submit">', false],
    ['<input id="t" type="reset">', false],
    ['<textarea id="t"></textarea>', true],
    ['<select id="t"></select>', true],
    ['<div contenteditable="true"><b id="t">x</b></div>', true],
    ['<div contenteditable="true"><b id="t" contenteditable="false">x</b></div>', false],
    ['<div contenteditable="false" id="t">x</div>', false],
    ['<div data-activating><span><b id="t">key</b></span></div>', true],
    ['<button id="t" data-activating>Record</button>', true],
    ['<button id="t">Insert</button>', false],
    ['<p id="t">text</p>', false],
  ])("%s takes keyboard input: %s", (html, expected) => {
    document.body.innerHTML = html;
    expect(takesKeyboardInput(document.getElementById("t")!)).toBe(expected);
  });

  it("calls set_panel_activatable(true) in the capture phase, before the element reacts", async () => {
    const calls: boolean[] = [];
    const uninstall = installActivation(window, async (value) => {
      calls.push(value);
    });
    document.body.innerHTML = '<input id="field"><button id="plain">Copy</button>';
    const field = document.getElementById("field")!;
    field.addEventListener("pointerdown", (event) => event.stopPropagation());
    field.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    document.getElementById("plain")!.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect(calls).toEqual([true]);
    uninstall();
    field.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect(calls).toEqual([true]);
  });
});
