// The integrity verdict shown by the menu footer and the About card, from the
// `signature` reply and the build flavour.
import type { DesktopName } from "../bridge/select";
import type { SignatureStatus } from "../bridge/types";

export type IntegrityVerdict = "signed" | "warning" | "unsigned-build" | null;

export function integrityVerdict(reply: SignatureStatus | null, buildEnv: string): IntegrityVerdict {
  if (!reply || typeof reply !== "object" || typeof reply.state !== "string") return null;
  if (reply.state === "signed") return "signed";
  if (reply.state === "invalid" || buildEnv === "prod") return "warning";
  return "unsigned-build";
}

/** The footer's status after " · ", or null for no status. */
export function footerStatus(reply: SignatureStatus | null, buildEnv: string): string | null {
  switch (integrityVerdict(reply, buildEnv)) {
    case "signed":
      return "\u2713 Signed";
    case "warning":
      return reply?.state === "invalid" ? "Signature doesn't match" : "Not signed";
    case "unsigned-build":
      return "Unsigned";
    default:
      return null;
  }
}

export function footerVersion(version: string, buildEnv: string): string {
  return buildEnv === "prod" ? `Version ${version}` : `Version ${version} (${buildEnv})`;
}

export function aboutVersion(desktop: DesktopName, version: string, buildEnv: string): string {
  const flavour = buildEnv === "dev" || buildEnv === "test" ? ` (${buildEnv})` : "";
  return `quorvel for ${desktop} ${version}${flavour}`;
}

/** A certificate thumbprint in groups of four characters. */
export function groupThumbprint(thumbprint: string): string {
  return (thumbprint.match(/.{1,4}/g) ?? []).join(" ");
}

export function integrityWarning(state: string, productDomain: string): string {
  const problem =
    state === "unsigned" ? "This copy of quorvel isn't signed." : "This copy of quorvel doesn't match its signature.";
  return `${problem} Download it again from ${productDomain}.`;
}
