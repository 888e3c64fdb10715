import { useEffect, useMemo } from "preact/hooks";
import { ServicesContext, type PanelServices } from "../app/services";
import { Frame } from "./Frame";
import { createShell, ShellContext } from "./shell";

export function PanelApp({ services }: { services: PanelServices }) {
  const shell = useMemo(() => createShell(services), [services]);
  useEffect(() => () => shell.toasts.stop(), [shell]);
  return (
    <ServicesContext.Provider value={services}>
      <ShellContext.Provider value={shell}>
        <Frame />
      </ShellContext.Provider>
    </ServicesContext.Provider>
  );
}
