// The version line at the foot of the menu, with the integrity status. It asks
// for the status each time it is shown.
import { useServices } from "../app/services";
import { footerStatus, footerVersion, integrityVerdict } from "../settings/integrity";
import { useSignature } from "../settings/use-signature";

const STATUS_CLASS = { signed: "status-match", warning: "status-warning" } as const;

export function MenuFooter({ onChoose }: { onChoose(): void }) {
  const { appInfo, native } = useServices();
  const signature = useSignature(native);
  const verdict = integrityVerdict(signature, appInfo.buildEnv);
  const status = footerStatus(signature, appInfo.buildEnv);
  return (
    <button type="button" role="menuitem" class="menu-item menu-footer" onClick={onChoose}>
      <span>
        {footerVersion(appInfo.version, appInfo.buildEnv)}
        {status !== null && (
          <>
            {" \u00b7 "}
            <span class={verdict === "signed" || verdict === "warning" ? STATUS_CLASS[verdict] : undefined}>
              {status}
            </span>
          </>
        )}
      </span>
    </button>
  );
}
