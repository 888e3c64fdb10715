// Reduces the server's search answer to the fields the list shows.

export interface PatientHit {
  id: string;
  name: unknown;
  species: unknown;
  ownerName: unknown;
}

export interface EncounterHit {
  id: string;
  status: unknown;
  patientId: unknown;
  patientName: unknown;
  createdAt: unknown;
  encounterDate: unknown;
  audioDurationSeconds: null;
  hasSoapNote: boolean;
  summary: unknown;
  failedStep: null;
  finishedAt: null;
  snippet: unknown;
}

export interface SearchResult {
  patients: PatientHit[];
  encounters: EncounterHit[];
}

/** A row of the API's answer: its `id` is the API's identifier, the rest is read as given. */
type ApiRow = { id: string } & Record<string, unknown>;

const record = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
const list = (value: unknown): ApiRow[] => (Array.isArray(value) ? value.map(record) : []) as ApiRow[];
const orNull = (value: unknown) => (value === undefined ? null : value);

export function reduceSearch(data: unknown): SearchResult {
  const fields = record(data);
  return {
    patients: list(fields.patients).map((patient) => ({
      id: patient.id,
      name: orNull(patient.name),
      species: orNull(patient.species),
      ownerName: orNull(patient.ownerName),
    })),
    encounters: list(fields.encounters).map((encounter) => {
      const summary = orNull(encounter.summary);
      return {
        id: encounter.id,
        status: orNull(encounter.status),
        patientId: orNull(encounter.patientId),
        patientName: orNull(encounter.patientName),
        createdAt: orNull(encounter.createdAt ?? encounter.encounterDate),
        encounterDate: orNull(encounter.encounterDate),
        audioDurationSeconds: null,
        hasSoapNote: encounter.status === "completed" || (typeof summary === "string" && summary !== ""),
        summary,
        failedStep: null,
        finishedAt: null,
        snippet: orNull(encounter.snippet),
      };
    }),
  };
}
