// The status line under the About card's update controls.
import type { UpdateStatus } from "../bridge/types";

export function updateLine(status: UpdateStatus): string | null {
  switch (status.state) {
    case "ready":
      return `Version ${status.version ?? ""} is ready.`;
    case "none":
      return "quorvel is up to date.";
    case "downloading":
      return "Downloading the update\u2026";
    case "error":
      return "Couldn't check for updates.";
    case "managed":
      return "Your IT team installs updates for this copy of quorvel.";
    default:
      return null;
  }
}
