// The two real hosts. Each only connects the shared JSON protocol to its web
// view's messaging facility.
import { JsonMessageTransport } from "./json-transport";

/** The name of the WebKitGTK script-message handler the Linux host registers. */
export const WEBKIT_HANDLER = "quorvel";

export interface WebKitWindow {
  webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): void } | undefined> };
  /** The Linux host answers by calling `__quorvel.receive(message)`. */
  __quorvel?: { receive(message: unknown): void };
}

export interface WebView2Window {
  chrome?: {
    webview?: {
      postMessage(message: unknown): void;
      addEventListener(type: "message", listener: (event: { data: unknown }) => void): void;
    };
  };
}

export function hasWebKitHost(win: WebKitWindow): boolean {
  return typeof win.webkit?.messageHandlers?.[WEBKIT_HANDLER]?.postMessage === "function";
}

export function hasWebView2Host(win: WebView2Window): boolean {
  return typeof win.chrome?.webview?.postMessage === "function";
}

/** Linux: WebKitGTK script-message handler out, `window.__quorvel.receive` in. */
export function createWebKitTransport(win: WebKitWindow): JsonMessageTransport {
  const handler = win.webkit?.messageHandlers?.[WEBKIT_HANDLER];
  if (!handler) throw new Error("The WebKit message handler is missing");
  const transport = new JsonMessageTransport((text) => handler.postMessage(text));
  win.__quorvel = { receive: (message) => transport.receive(message) };
  return transport;
}

/** Windows: WebView2 web messages both ways (text out; text or JSON in). */
export function createWebView2Transport(win: WebView2Window): JsonMessageTransport {
  const webview = win.chrome?.webview;
  if (!webview) throw new Error("The WebView2 message channel is missing");
  const transport = new JsonMessageTransport((text) => webview.postMessage(text));
  webview.addEventListener("message", (event) => transport.receive(event.data));
  return transport;
}
