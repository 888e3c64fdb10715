// The test channel: in builds other than "prod", a test driver can send the page a
// message as the `test-command` event and gets the reply through `test_result`.
import type { Send } from "../messages/dispatcher";
import type { Native } from "../bridge/native";
import type { Unsubscribe } from "../bridge/transport";

export function openTestChannel(
  native: Pick<Native, "onTestCommand" | "testResult">,
  send: Send,
): Unsubscribe {
  return native.onTestCommand((payload) => {
    const request = payload as { id?: unknown; command?: unknown } | null;
    if (typeof request !== "object" || request === null || typeof request.id !== "string") return;
    const id = request.id;
    send(request.command)
      .then((result) => native.testResult(id, result ?? null))
      .catch(() => undefined);
  });
}
