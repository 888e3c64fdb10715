// Which rows of the day groups the list renders: those on screen, and half a
// screen's worth above and below, so a keystroke or a scroll touches a screenful of
// rows, never all 500. The rows left out are stood in for by gaps of the same height.

/** The list area's scroll position and height; null where the page has no layout. */
export interface View {
  top: number;
  height: number;
}

/** Measured on the page: a row's and a group heading's height, and where the list box starts in the scrolled area. */
export interface Sizes {
  row: number;
  heading: number;
  listTop: number;
}

export const DEFAULT_SIZES: Sizes = { row: 56, heading: 24, listTop: 0 };

export interface RowRange {
  from: number;
  to: number;
}

/**
 * For each day group (its shown row count, in order), the rows to render. The
 * list box holds first the patients' block (its heading and `patients` rows when
 * there are any), then each group's heading and rows.
 */
export function rowWindows(groups: number[], patients: number, view: View | null, sizes: Sizes): RowRange[] {
  if (view === null) return groups.map((count) => ({ from: 0, to: count }));
  const start = view.top - view.height / 2;
  const end = view.top + view.height * 1.5;
  return groups.map((count, group) => {
    const first = rowTop(groups, patients, group, 0, sizes);
    const from = Math.min(count, Math.max(0, Math.floor((start - first) / sizes.row)));
    const to = Math.max(from, Math.min(count, Math.ceil((end - first) / sizes.row)));
    return { from, to };
  });
}

/** The scroll position that shows a row "nearest", as scrolling it into view would. */
export function nearestTop(rowTop: number, rowHeight: number, view: View): number {
  if (rowTop < view.top) return rowTop;
  if (rowTop + rowHeight > view.top + view.height) return rowTop + rowHeight - view.height;
  return view.top;
}

/** Where a day group's row starts in the scrolled area. */
export function rowTop(groups: number[], patients: number, group: number, index: number, sizes: Sizes): number {
  let top = sizes.listTop + (patients > 0 ? sizes.heading + patients * sizes.row : 0);
  for (let g = 0; g < group; g++) top += sizes.heading + groups[g]! * sizes.row;
  return top + sizes.heading + index * sizes.row;
}
