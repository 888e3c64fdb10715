// The addresses the header menu and the Settings screen open in the browser.
import type { PageConfig } from "../config";

export interface PanelLinks {
  webApp: string;
  help: string;
  troubleshooting: string;
  productSite: string;
  /** The product site's domain name: its label, and where to download the program again. */
  productDomain: string;
}

export function panelLinks(config: PageConfig): PanelLinks {
  return {
    webApp: config.apiBase,
    help: `${config.docsUrl}/`,
    troubleshooting: `${config.docsUrl}/windows-app`,
    productSite: `${config.productUrl}/`,
    productDomain: new URL(config.productUrl).hostname,
  };
}
