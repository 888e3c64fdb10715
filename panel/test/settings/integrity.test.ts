import { describe, expect, it } from "vitest";
import type { SignatureStatus, UpdateStatus } from "../../src/bridge/types";
import {
  aboutVersion,
  footerStatus,
  footerVersion,
  groupThumbprint,
  integrityVerdict,
  type IntegrityVerdict,
} from "../../src/settings/integrity";
import { updateLine } from "../../src/settings/update-line";

const signed: SignatureStatus = { state: "signed", publisher: "Example Vet Software", thumbprint: "AB12" };

describe("integrity verdict and the footer's status", () => {
  it.each<[string, SignatureStatus | null, string, IntegrityVerdict, string | null]>([
    ["no reply", null, "prod", null, null],
    ["signed", signed, "prod", "signed", "\u2713 Signed"],
    ["signed dev build", signed, "dev", "signed", "\u2713 Signed"],
    ["unsigned in prod", { state: "unsigned" }, "prod", "warning", "Not signed"],
    ["invalid in prod", { state: "invalid" }, "prod", "warning", "Signature doesn't match"],
    ["invalid in dev", { state: "invalid" }, "dev", "warning", "Signature doesn't match"],
    ["unsigned in dev", { state: "unsigned" }, "dev", "unsigned-build", "Unsigned"],
    ["an unknown state in demo", { state: "odd" } as unknown as SignatureStatus, "demo", "unsigned-build", "Unsigned"],
    ["an unknown state in prod", { state: "odd" } as unknown as SignatureStatus, "prod", "warning", "Not signed"],
  ])("%s", (_name, reply, buildEnv, verdict, status) => {
    expect(integrityVerdict(reply, buildEnv)).toBe(verdict);
    expect(footerStatus(reply, buildEnv)).toBe(status);
  });

  it("names the build flavour outside prod; the About line only for dev and test", () => {
    expect(["prod", "dev", "demo"].map((env) => footerVersion("1.0.1", env))).toEqual([
      "Version 1.0.1",
      "Version 1.0.1 (dev)",
      "Version 1.0.1 (demo)",
    ]);
    expect(["prod", "dev", "test", "demo"].map((env) => aboutVersion("Windows", "1.0.1", env))).toEqual([
      "quorvel for Windows 1.0.1",
      "quorvel for Windows 1.0.1 (dev)",
      "quorvel for Windows 1.0.1 (test)",
      "quorvel for Windows 1.0.1",
    ]);
    expect(aboutVersion("Linux", "1.0.1", "dev")).toBe("quorvel for Linux 1.0.1 (dev)");
  });

  it("shows a 40-digit thumbprint as ten groups of four", () => {
    const grouped = groupThumbprint("0123456789ABCDEF0123456789ABCDEF01234567");
    expect(grouped).toBe("0123 4567 89AB CDEF 0123 4567 89AB CDEF 0123 4567");
    expect(grouped.split(" ")).toHaveLength(10);
  });
});

describe("update status line", () => {
  it.each<[UpdateStatus, string | null]>([
    [{ state: "ready", version: "1.2.0" }, "Version 1.2.0 is ready."],
    [{ state: "ready" }, "Version  is ready."],
    [{ state: "none" }, "quorvel is up to date."],
    [{ state: "downloading", version: "1.2.0" }, "Downloading the update\u2026"],
    [{ state: "error" }, "Couldn't check for updates."],
    [{ state: "managed" }, "Your IT team installs updates for this copy of quorvel."],
    [{ state: "idle" }, null],
    [{ state: "checking" }, null],
  ])("%j", (status, line) => {
    expect(updateLine(status)).toBe(line);
  });
});
