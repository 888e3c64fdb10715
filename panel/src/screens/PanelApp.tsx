import { ServicesContext, type PanelServices } from "../app/services";
import { Frame } from "./Frame";

export function PanelApp({ services }: { services: PanelServices }) {
  return (
    <ServicesContext.Provider value={services}>
      <Frame />
    </ServicesContext.Provider>
  );
}
