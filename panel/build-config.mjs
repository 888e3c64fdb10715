// The page's build-time configuration, shared by the build and the unit tests.
// None of these values is a secret. The defaults point at the stand-in web
// service on loopback; a release build sets the QUORVEL_* variables.
export function pageConfig(env = process.env) {
  const config = {
    apiBase: env.QUORVEL_API_BASE ?? "http://127.0.0.1:8787",
    supabaseUrl: env.QUORVEL_SUPABASE_URL ?? "http://127.0.0.1:8787",
    supabaseAnonKey: env.QUORVEL_SUPABASE_ANON_KEY ?? "sb_publishable_standinservice00000000000000000",
    docsUrl: env.QUORVEL_DOCS_URL ?? "https://docs.quorvel.example",
    productUrl: env.QUORVEL_PRODUCT_URL ?? "https://quorvel.example",
  };
  if (config.apiBase.endsWith("/")) throw new Error("QUORVEL_API_BASE must not end with a slash");
  for (const [name, value] of [["QUORVEL_DOCS_URL", config.docsUrl], ["QUORVEL_PRODUCT_URL", config.productUrl]]) {
    // Both are opened in the user's browser, which only takes https links.
    if (!/^https:\/\/[^/]+$/i.test(value)) throw new Error(`${name} must be an https address without a path or trailing slash`);
  }
  return config;
}
