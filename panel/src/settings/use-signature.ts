// The `signature` reply for as long as a component shows it; asked afresh each
// time the component appears. A failure counts as no reply.
import { useEffect, useState } from "preact/hooks";
import type { Native } from "../bridge/native";
import type { SignatureStatus } from "../bridge/types";

export function useSignature(native: Pick<Native, "signature">): SignatureStatus | null {
  const [reply, setReply] = useState<SignatureStatus | null>(null);
  useEffect(() => {
    let live = true;
    native
      .signature()
      .then((status) => {
        if (live) setReply(status);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return reply;
}
