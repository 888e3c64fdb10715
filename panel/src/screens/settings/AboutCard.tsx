// "About": version, integrity of the installed program, and updates.
import { useEffect, useState } from "preact/hooks";
import { useServices } from "../../app/services";
import { isUpdateStatus, type UpdateStatus } from "../../bridge/types";
import {
  aboutVersion,
  groupThumbprint,
  integrityVerdict,
  integrityWarning,
} from "../../settings/integrity";
import { panelLinks } from "../../settings/links";
import { updateLine } from "../../settings/update-line";
import { useSignature } from "../../settings/use-signature";
import { Card, Warning } from "./Card";

export function AboutCard() {
  const { state, native, appInfo, config, platform } = useServices();
  const links = panelLinks(config);
  const signature = useSignature(native);
  const verdict = integrityVerdict(signature, appInfo.buildEnv);

  // The shown update state follows the app state whenever that changes, and a
  // check's own answer in between.
  const appUpdate = state.update.value;
  const changes = [appUpdate, state.hotkey.value, state.lastProcess.value, state.lastTarget.value, state.signInPending.value];
  const [shown, setShown] = useState<UpdateStatus>(appUpdate);
  const [checking, setChecking] = useState(false);
  useEffect(() => setShown(appUpdate), changes);

  const check = () => {
    setChecking(true);
    native
      .checkForUpdate()
      .then(
        (status) => setShown(isUpdateStatus(status) ? status : { state: "error" }),
        () => setShown({ state: "error" }),
      )
      .finally(() => setChecking(false));
  };
  const open = (url: string) => {
    native.openExternal(url).catch(() => undefined);
  };
  const line = updateLine(shown);

  return (
    <Card id="settings-about" title="About">
      <p class="about-version">{aboutVersion(platform.desktop, appInfo.version, appInfo.buildEnv)}</p>
      {verdict === "signed" && signature?.state === "signed" && (
        <>
          <p class="signed-by">
            <span aria-hidden="true">{"\u2713"}</span> Signed by {signature.publisher}
          </p>
          <p class="thumbprint">Certificate {groupThumbprint(signature.thumbprint)}</p>
        </>
      )}
      {verdict === "warning" && signature && <Warning>{integrityWarning(signature.state, links.productDomain)}</Warning>}
      {verdict === "unsigned-build" && <p class="card-help">{`Unsigned ${appInfo.buildEnv} build`}</p>}
      <div class="control-row">
        {shown.state === "ready" ? (
          <button
            type="button"
            class="button button-primary"
            onClick={() => {
              native.restartToUpdate().catch(() => undefined);
            }}
          >
            Restart to update
          </button>
        ) : (
          <button type="button" class="button" disabled={checking} onClick={check}>
            {checking ? "Checking\u2026" : "Check for updates"}
          </button>
        )}
        <button type="button" class="link-button" onClick={() => open(links.troubleshooting)}>
          Troubleshooting
        </button>
        <button type="button" class="link-button" onClick={() => open(links.productSite)}>
          {links.productDomain}
        </button>
      </div>
      {line !== null && (
        <p class="card-help" role="status">
          {line}
        </p>
      )}
    </Card>
  );
}
