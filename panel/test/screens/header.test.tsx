import { h, render } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ServicesContext } from "../../src/app/services";
import type { CommandSetup } from "../../src/bridge/test-double";
import { Header, type HeaderAccount, type HeaderProps } from "../../src/screens/Header";
import { pageStorage } from "../../src/storage/holder";
import { button, queryButton, settle, startTestPanel, stopTestPanel, text } from "../support/panel";

let container: HTMLElement | null = null;
afterEach(() => {
  if (container) render(null, container);
  container = null;
  stopTestPanel();
});

const person: HeaderAccount = {
  email: "sam@clinic.example",
  displayName: "  sam rivera ",
  avatarUrl: null,
  practice: "personal",
  practices: [],
};

/** The header alone, on a started page's services. */
async function showHeader(
  account: HeaderAccount | null,
  overrides: Record<string, CommandSetup> = {},
  props: Partial<HeaderProps> = {},
) {
  const started = await startTestPanel(overrides);
  container = document.createElement("div");
  document.body.append(container);
  const onSelectPractice = vi.fn();
  const onSignOut = vi.fn();
  render(
    h(ServicesContext.Provider, { value: started.panel.services }, h(Header, { account, onSelectPractice, onSignOut, ...props })),
    container,
  );
  await settle();
  return { ...started, header: container, onSelectPractice, onSignOut };
}

const menu = () => container!.querySelector('[role="menu"]');
const menuButton = () => button("Menu", container!);
async function openMenu() {
  menuButton().click();
  await settle();
}

describe("header", () => {
  it("with practices shows the switcher, Personal first, and reports a choice", async () => {
    const account = { ...person, practice: "p2", practices: [{ id: "p1", name: "Elm Street Vets" }, { id: "p2", name: "Harbour Animal Clinic" }] };
    const { header, onSelectPractice } = await showHeader(account);
    const select = header.querySelector<HTMLSelectElement>('select[aria-label="Practice"]')!;
    expect([...select.options].map((o) => [o.value, o.textContent])).toEqual([
      ["personal", "Personal"],
      ["p1", "Elm Street Vets"],
      ["p2", "Harbour Animal Clinic"],
    ]);
    expect(select.value).toBe("p2");
    select.value = "personal";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    expect(onSelectPractice).toHaveBeenCalledWith("personal");
    expect(header.querySelector(".account-chip")).toBeNull();
  });

  it("without practices shows the account chip with the initial when there is no picture", async () => {
    const { header } = await showHeader(person);
    const chip = header.querySelector(".account-chip")!;
    expect(chip.getAttribute("title")).toBe("sam@clinic.example");
    expect(text(chip)).toBe("SSigned in as   sam rivera ");
    expect(chip.querySelector(".avatar-initial")?.textContent).toBe("S");
  });

  it("a picture that fails to load gives way to the initial", async () => {
    const { header } = await showHeader({ ...person, displayName: null, avatarUrl: "https://img.example/a.png" });
    const image = header.querySelector("img.avatar")!;
    expect(image.getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(image.getAttribute("alt")).toBe("");
    image.dispatchEvent(new Event("error"));
    await settle();
    expect(header.querySelector("img.avatar")).toBeNull();
    expect(header.querySelector(".avatar-initial")?.textContent).toBe("S");
    expect(header.querySelector(".account-chip")!.getAttribute("title")).toBe("sam@clinic.example");
  });
});

describe("overflow menu", () => {
  it("lists its items in order and opens each link in the browser after closing", async () => {
    const { bridge } = await showHeader(person);
    expect(menuButton().getAttribute("aria-haspopup")).toBe("menu");
    expect(menuButton().getAttribute("aria-expanded")).toBe("false");
    await openMenu();
    expect(menuButton().getAttribute("aria-expanded")).toBe("true");
    const items = [...menu()!.querySelectorAll('[role="menuitem"], label')].map((i) => i.textContent);
    expect(items).toEqual([
      "Open quorvel",
      "Help",
      "quorvel.example",
      "Change shortcut",
      "Confirm patient on new pagesPress the shortcut twice before the first section on each page",
      "Sign out",
      "Version 1.0.1 \u00b7 \u2713 Signed",
    ]);
    expect(text(menu()!.querySelector(".menu-account")!)).toBe("S  sam rivera sam@clinic.example");

    for (const label of ["Open quorvel", "Help", "quorvel.example"]) {
      button(label, menu()!).click();
      await settle();
      expect(menu()).toBeNull();
      await openMenu();
    }
    expect(bridge.callsOf("open_external")).toEqual([
      // The stand-in service's web app address is not https, so the native side refuses it.
      { url: "http://127.0.0.1:8787" },
      { url: "https://docs.quorvel.example/" },
      { url: "https://quorvel.example/" },
    ]);
  });

  it("Change shortcut and the footer open Settings; Sign out hands over to the sign-out flow", async () => {
    const { panel, onSignOut } = await showHeader(person);
    await openMenu();
    button("Change shortcut", menu()!).click();
    await settle();
    expect(panel.services.state.settingsOpen.value).toBe(true);
    expect(menu()).toBeNull();

    panel.services.state.settingsOpen.value = false;
    await openMenu();
    (menu()!.querySelector(".menu-footer") as HTMLButtonElement).click();
    await settle();
    expect(panel.services.state.settingsOpen.value).toBe(true);

    await openMenu();
    button("Sign out", menu()!).click();
    expect(onSignOut).toHaveBeenCalledTimes(1);
    await settle();
    expect(menu()).toBeNull();
  });

  it("closes on Escape and on a press outside, not on a press inside", async () => {
    await showHeader(person);
    await openMenu();
    menu()!.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    await settle();
    expect(menu()).not.toBeNull();
    document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    await settle();
    expect(menu()).toBeNull();
    await openMenu();
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await settle();
    expect(menu()).toBeNull();
    await openMenu();
    menuButton().click();
    await settle();
    expect(menu()).toBeNull();
  });

  it("reads the confirmation switch each time it opens and stores changes", async () => {
    const { bridge } = await showHeader(person, { prefs_load: { result: { confirmFirstInsert: "yes" } } });
    const box = () => menu()!.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    // Until the stored value is read the switch cannot be changed: a click would save a guess.
    const local = pageStorage().local;
    const read = local.get.bind(local);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const reading = vi.spyOn(local, "get").mockImplementation(async (keys) => {
      await held;
      return read(keys);
    });
    await openMenu();
    expect(box().disabled).toBe(true);
    release();
    await settle();
    reading.mockRestore();
    expect(box().disabled).toBe(false);
    expect(box().checked).toBe(false); // only exactly true counts
    box().click();
    await settle();
    expect(box().checked).toBe(true);
    expect(await pageStorage().local.get("confirmFirstInsert")).toEqual({ confirmFirstInsert: true });
    expect(bridge.callsOf("prefs_save").at(-1)).toEqual({ prefs: { confirmFirstInsert: true } });

    menuButton().click();
    await settle();
    await pageStorage().local.set({ confirmFirstInsert: false });
    await openMenu();
    expect(box().checked).toBe(false);
  });

  it.each<[string, string, unknown, string]>([
    ["prod, unsigned", "prod", { state: "unsigned" }, "Version 1.0.1 \u00b7 Not signed"],
    ["prod, invalid", "prod", { state: "invalid" }, "Version 1.0.1 \u00b7 Signature doesn't match"],
    ["dev, unsigned", "dev", { state: "unsigned" }, "Version 1.0.1 (dev) \u00b7 Unsigned"],
  ])("footer: %s", async (_name, buildEnv, reply, footer) => {
    const { bridge } = await showHeader(null, {
      app_info: { result: { version: "1.0.1", buildEnv, scheme: "quorvel" } },
      signature: { result: reply },
    });
    await openMenu();
    expect(menu()!.querySelector(".menu-footer")!.textContent).toBe(footer);
    expect(menu()!.querySelector(".menu-account")).toBeNull();
    bridge.on("signature", { error: "task failed" });
    menuButton().click();
    await settle();
    await openMenu();
    expect(menu()!.querySelector(".menu-footer")!.textContent).toBe(
      buildEnv === "prod" ? "Version 1.0.1" : `Version 1.0.1 (${buildEnv})`,
    );
    expect(queryButton("Sign out", menu()!)).toBeDefined();
  });
});
