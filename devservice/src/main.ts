// Starts the stand-in web service on loopback: `npm start` in devservice/.
// QUORVEL_DEVSERVICE_PORT, QUORVEL_DEVSERVICE_PASSWORD and QUORVEL_SUPABASE_ANON_KEY
// override the port (8787), the sample accounts' password and the public client key.
import { DEFAULT_PASSWORD, DEFAULT_PORT, startDevService } from "./server.js";

const port = Number(process.env.QUORVEL_DEVSERVICE_PORT ?? DEFAULT_PORT);
const password = process.env.QUORVEL_DEVSERVICE_PASSWORD ?? DEFAULT_PASSWORD;
const service = await startDevService({
  port,
  password,
  ...(process.env.QUORVEL_SUPABASE_ANON_KEY ? { anonKey: process.env.QUORVEL_SUPABASE_ANON_KEY } : {}),
  log: (line) => console.log(line),
});
console.log(`quorvel stand-in web service at ${service.url}`);
console.log(`sample accounts: ${service.data.users.map((user) => user.email).join(", ")}`);
const stop = () => void service.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
