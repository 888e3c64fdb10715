// Chooses the transport once at start: the Linux host, the Windows host, or a
// test double that a test harness installed before the page's script ran.
import {
  createWebKitTransport,
  createWebView2Transport,
  hasWebKitHost,
  hasWebView2Host,
  type WebKitWindow,
  type WebView2Window,
} from "./hosts";
import { InMemoryBridge, type TestBridgeConfig } from "./test-double";
import type { Transport } from "./transport";

export interface TestHarnessWindow {
  /** Set by a test harness: the double's set-up; the page puts the live double in `bridge`. */
  __quorvelTestBridge?: TestBridgeConfig & { bridge?: InMemoryBridge };
}

export type HostWindow = WebKitWindow & WebView2Window & TestHarnessWindow;

// Replaced by the build with the flavour's name.
declare const __QUORVEL_BUILD_ENV__: string;

export function selectTransport(win: HostWindow): Transport | null {
  if (hasWebKitHost(win)) return createWebKitTransport(win);
  if (hasWebView2Host(win)) return createWebView2Transport(win);
  // Only a test bundle has the in-memory bridge: the others' builds drop this branch and
  // with it the double, so nothing a page script sets can put it between the page and
  // the host.
  if (__QUORVEL_BUILD_ENV__ === "test") {
    const harness = win.__quorvelTestBridge;
    if (harness && typeof harness === "object") {
      const bridge = new InMemoryBridge(harness);
      harness.bridge = bridge;
      return bridge;
    }
  }
  return null;
}
