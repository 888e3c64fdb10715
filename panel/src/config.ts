// The build-time configuration record, injected by the build.

export interface PageConfig {
  /** Web app base URL (scheme and host, no trailing slash). */
  apiBase: string;
  /** The cloud backend's project URL, used only for sign-in. */
  supabaseUrl: string;
  /** The backend's public (publishable) client key. */
  supabaseAnonKey: string;
  /** The documentation site (https, no trailing slash). */
  docsUrl: string;
  /** The product web site's home page (https, no trailing slash); its host is its label. */
  productUrl: string;
}

// The record's JSON text: a text constant is written in place, where an object would
// be a module of its own that the build shares between the page's files.
declare const __QUORVEL_CONFIG__: string;

export const config: PageConfig = JSON.parse(__QUORVEL_CONFIG__) as PageConfig;

