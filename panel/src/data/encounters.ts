// The encounters list as the data messages answer it: one row per encounter, and
// pages of rows. Rows keep the API's fields as given; the screens read them.

/** One encounter row of the list and of search results. */
export interface EncounterItem {
  id: string;
  status?: unknown;
  patientId?: unknown;
  patientName?: unknown;
  encounterDate?: unknown;
  createdAt?: unknown;
  summary?: unknown;
  snippet?: unknown;
}

export interface Pagination {
  page: number;
  pageSize: number;
  totalCount: number;
  totalPages: number;
}

/** The "listEncounters" answer; `stale` when the first page came from memory. */
export interface ListPage {
  items: EncounterItem[];
  pagination: Pagination;
  stale?: true;
}
