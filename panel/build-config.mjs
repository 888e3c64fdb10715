// The page's build-time configuration, shared by the build and the unit tests.
// None of these values is a secret. The defaults point at the stand-in web
// service on loopback; a release build sets the QUORVEL_* variables.
export function pageConfig(env = process.env) {
  const config = {
    apiBase: env.QUORVEL_API_BASE ?? "http://127.0.0.1:8787",
    supabaseUrl: env.QUORVEL_SUPABASE_URL ?? "http://127.0.0.1:8787",
    supabaseAnonKey: env.QUORVEL_SUPABASE_ANON_KEY ?? "sb_publishable_standinservice00000000000000000",
  };
  if (config.apiBase.endsWith("/")) throw new Error("QUORVEL_API_BASE must not end with a slash");
  return config;
}
