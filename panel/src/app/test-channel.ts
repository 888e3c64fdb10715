// The test channel: in builds other than "prod", a test driver can send the page a
// message as the `test-command` event and gets the reply through `test_result`.
import type { Send } from "../messages/dispatcher";
import type { Native } from "../bridge/native";
import type { Unsubscribe } from "../bridge/transport";
import { isRecord } from "../util/record";

export function openTestChannel(
  native: Pick<Native, "onTestCommand" | "testResult">,
  send: Send,
): Unsubscribe {
  return native.onTestCommand((payload) => {
    if (!isRecord(payload) || typeof payload.id !== "string") return;
    const id = payload.id;
    send(payload.command)
      .then((result) => native.testResult(id, result ?? null))
      .catch(() => undefined);
  });
}
