import { describe, expect, it } from "vitest";
import { nearestTop, rowTop, rowWindows, type Sizes } from "../../src/screens/list/row-window";

const sizes: Sizes = { row: 50, heading: 20, listTop: 10 };

describe("the rows the list renders", () => {
  it.each([
    // groups' shown rows, view top, patients, expected ranges
    ["the top of a long list: the screen and half a screen below", [500], 0, 0, [{ from: 0, to: 18 }]],
    ["scrolled into the middle: half a screen either side", [500], 5000, 0, [{ from: 93, to: 118 }]],
    ["a short list: every row", [3, 2], 0, 0, [{ from: 0, to: 3 }, { from: 0, to: 2 }]],
    ["groups below the screen render nothing", [30, 400], 0, 0, [{ from: 0, to: 18 }, { from: 0, to: 0 }]],
    ["patients above push the groups down", [500], 0, 4, [{ from: 0, to: 13 }]],
    ["scrolled past a group: nothing of it", [10, 500], 3000, 0, [{ from: 10, to: 10 }, { from: 43, to: 67 }]],
  ])("%s", (_name, groups, top, patients, expected) => {
    expect(rowWindows(groups, patients, { top, height: 600 }, sizes)).toEqual(expected);
  });

  it("renders every row where the page has no layout", () => {
    expect(rowWindows([500, 7], 2, null, sizes)).toEqual([{ from: 0, to: 500 }, { from: 0, to: 7 }]);
  });

  it("finds a row's place and scrolls it into view nearest", () => {
    // listTop 10, patients' heading and 2 rows (120), group 0's heading and 10 rows (520), group 1's heading.
    expect(rowTop([10, 50], 2, 1, 3, sizes)).toBe(10 + 120 + 520 + 20 + 150);
    const view = { top: 400, height: 300 };
    expect(nearestTop(100, 50, view)).toBe(100);
    expect(nearestTop(450, 50, view)).toBe(400);
    expect(nearestTop(800, 50, view)).toBe(550);
  });
});
