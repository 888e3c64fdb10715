#!/usr/bin/env python3
"""Press to "inserted" in the real program: the shortcut pressed through XTest, a
500-character section into the practice program's multi-line field, 50 presses; prints
p50 and p95. The time runs from just before the key goes down to the page's record of
the attempt, which it writes when `insert` has answered.

    scripts/with-desktop-session.sh python3 bench/road_bench.py BUILD_DIR [PRESSES]

Two practice windows take turns, so no press meets the same-field guard of the one before.
"""
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "program"))

from program_session import SOURCE, Failure, seam  # noqa: E402
from road_test import Practice, cursor, last_at, next_result, press, road_session  # noqa: E402

SECTION_LENGTH = 500


def section_text():
    line = "Bright, alert and responsive; mucous membranes pink and moist, CRT under two seconds."
    text = ""
    while len(text) < SECTION_LENGTH:
        text += line + "\n"
    return text[:SECTION_LENGTH - 1] + "."


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build-bench"))
    presses = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    second = None
    try:
        with road_session(build, "road-bench") as (road, _):
            road.start(1)
            second = Practice(build, "Second practice window")
            windows = [road.practice, second]
            text = section_text()
            stored = cursor()
            stored["sections"][0]["text"] = text
            seam("Send", json.dumps({"type": "setNoteCursor", "cursor": stored}), required=True)
            first_id = stored["sections"][0]["id"]
            took = []
            for number in range(presses):
                practice = windows[number % 2]
                seam("Send", json.dumps({"type": "resetSections"}), required=True)
                seam("Send", json.dumps({"type": "setNextSection", "sectionId": first_id}), required=True)
                practice.ask('set notes ""')
                practice.ask("focus notes")
                time.sleep(0.3)
                before = last_at()
                started_ms = time.time() * 1000
                press("modifiers first, E up first, 50 ms")
                result = next_result(before, f"press {number + 1}")
                if not result.get("ok"):
                    raise Failure(f"press {number + 1} recorded {result}")
                took.append(result["at"] - started_ms)
            second.close()
        took.sort()
        p95 = took[min(len(took) - 1, int(round(0.95 * len(took))) - 1)]
        print(f"road bench: press to inserted, {len(text)}-character section, {presses} presses: "
              f"p50 {statistics.median(took):.0f} ms, p95 {p95:.0f} ms (target p95 < 300 ms)")
        return 0
    except Failure as failure:
        if second:
            second.close()
        print(f"road bench: FAILED: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
