// "Window": where the panel sits, start with the system, and the tray icon.
import { useEffect, useState } from "preact/hooks";
import { useServices } from "../../app/services";
import type { DockMode, NativeSettings } from "../../bridge/types";
import { isRecord } from "../../util/record";
import { Card } from "./Card";

export const DOCK_CHOICES: readonly { mode: DockMode; label: string }[] = [
  { mode: "floating", label: "Floating" },
  { mode: "right", label: "Right edge" },
  { mode: "left", label: "Left edge" },
];

function isNativeSettings(value: unknown): value is NativeSettings {
  return (
    isRecord(value) &&
    DOCK_CHOICES.some((choice) => choice.mode === value.dock) &&
    typeof value.autostart === "boolean" &&
    typeof value.tray === "boolean"
  );
}

export function WindowCard() {
  const { native, platform } = useServices();
  const [settings, setSettings] = useState<NativeSettings | null>(null);

  useEffect(() => {
    let live = true;
    native
      .getSettings()
      .then((reply) => {
        if (live && isNativeSettings(reply)) setSettings(reply);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  // Until the settings are known there is nothing true to show.
  if (!settings) return null;
  const update = (change: Partial<NativeSettings>) => setSettings((current) => current && { ...current, ...change });

  const chooseDock = (mode: DockMode) => {
    if (mode === settings.dock) return;
    update({ dock: mode });
    native.setDock(mode).catch(() => undefined);
  };

  const changeAutostart = (enabled: boolean) => {
    update({ autostart: enabled });
    native.setAutostart(enabled).then(
      (effective) => update({ autostart: typeof effective === "boolean" ? effective : !enabled }),
      () => update({ autostart: !enabled }),
    );
  };

  const changeTray = (enabled: boolean) => {
    update({ tray: enabled });
    native.setTray(enabled).catch(() => undefined);
  };

  return (
    <Card id="settings-window" title="Window">
      <div class="segmented" role="group" aria-label="Where the panel sits">
        {DOCK_CHOICES.map((choice) => (
          <button
            key={choice.mode}
            type="button"
            class="segment"
            aria-pressed={choice.mode === settings.dock}
            onClick={() => chooseDock(choice.mode)}
          >
            {choice.label}
          </button>
        ))}
      </div>
      <p class="card-help">
        Floating, the panel stays on top where you put it. Docked to an edge, it takes its own strip of the screen and
        maximized windows fit beside it.
      </p>
      <label class="switch check-row">
        <input
          type="checkbox"
          checked={settings.autostart}
          onChange={(event) => changeAutostart(event.currentTarget.checked)}
        />
        <span>{`Start quorvel when ${platform.desktop} starts`}</span>
      </label>
      <label class="switch check-row">
        <input type="checkbox" checked={settings.tray} onChange={(event) => changeTray(event.currentTarget.checked)} />
        <span>Keep running in the notification area when the panel is closed</span>
      </label>
    </Card>
  );
}
