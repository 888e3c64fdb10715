#!/usr/bin/env python3
"""Cold start of the quorvel program in the headless desktop session: from the launch of a
new process to the first command its page sends (the program's own steady-clock stamp, read
through the test seam of a test build) and to the page's first contentful paint. The first
start in a fresh home, which registers the program with the desktop, is shown on its own;
the figures are the ten starts after it, as a clinic starts the program every day, each
followed by two of a bare WebKitGTK host (quorvel_webview_host, built with the benchmarks):
one loading a page of the same size from its own scheme, whose files are comments (the
target's measure), and one loading the program's own page files, so what the program adds
shows apart from what its page costs the web engine. Then the resident memory of the
program and of each of its web processes once the page has settled.

    scripts/with-desktop-session.sh python3 bench/program_start.py BUILD_DIR
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

STARTS = 10
PAINT_TARGET = 1.05  # launch to first paint, against the bare host's

# The page's first contentful paint in wall-clock milliseconds, or null before it.
FIRST_PAINT = ("const entry = performance.getEntriesByType('paint')"
               ".find((paint) => paint.name === 'first-contentful-paint');"
               "return entry ? performance.timeOrigin + entry.startTime : null;")


def seam(method, *args):
    out = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "app.quorvel.Panel", "--object-path",
         "/app/quorvel/Panel/TestSeam", "--method", "app.quorvel.TestSeam." + method, *args],
        capture_output=True, text=True).stdout.strip()
    # ('<json>',)
    return out[2:-3] if out.startswith("('") else None


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def children(parent):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        if int(text[text.rindex(")") + 2:].split()[1]) == parent:
            yield int(entry), name


def wait_for(answer, what, start, process):
    """Polls `answer` until it gives a number; ends the bench when 30 s pass without one.
    What it reads is a time stamped when it happened, so a slow poll costs the bench time
    only; a fast one would start a D-Bus client every few milliseconds beside the program
    it measures, and the bare host has nothing of the kind beside it."""
    launched = time.monotonic()
    while time.monotonic() - launched < 30:
        time.sleep(0.5)
        value = answer()
        if value not in (None, "", "null"):
            return float(value)
    process.kill()
    sys.exit(f"start {start}: {what} within 30 s")


def same_size_page(page_dir):
    """A bare page of the same three files, each of the same size: a line of text, a style
    sheet and a script that are comments."""
    folder = tempfile.mkdtemp(prefix="quorvel-bare-page-")
    shells = {
        "index.html": ('<!doctype html><html><head><meta charset="utf-8"><title>quorvel</title>'
                       '<link rel="stylesheet" href="panel.css"><script type="module" src="panel.js"></script>'
                       '</head><body><p>quorvel</p></body></html><!--', "-->"),
        "panel.css": ("/*", "*/"),
        "panel.js": ("/*", "*/"),
    }
    for name, (head, tail) in shells.items():
        size = os.path.getsize(os.path.join(page_dir, name))
        with open(os.path.join(folder, name), "w") as out:
            out.write(head + "x" * max(0, size - len(head) - len(tail)) + tail)
    return folder


def bare_host_paint(host, page, start):
    """One start of the bare host: launch to its page's first contentful paint."""
    launched = time.time() * 1000
    done = subprocess.run([host, "paint", page], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"bare host start {start}: {done.stderr.strip()}")
    return float(done.stdout.strip().splitlines()[-1]) - launched


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.join(build_dir, "bin", "quorvel")
    host = os.path.join(build_dir, "bin", "quorvel_webview_host")
    page_dir = os.path.join(build_dir, "page")
    bare_page = same_size_page(page_dir)
    starts = []
    paints = []
    bare = []
    bare_own_page = []
    home = tempfile.mkdtemp(prefix="quorvel-bench-")
    env = dict(os.environ, APPDATA=home + "/roaming", LOCALAPPDATA=home + "/local",
               XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data")
    first_start = None
    # Each start of ours is followed by the bare host's two, so a change in the machine's
    # load weighs on all three alike.
    for i in range(-1, STARTS):
        launched_wall = time.time() * 1000
        launched = time.monotonic() * 1000
        process = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
        first = wait_for(lambda: seam("FirstRequest"), "the page sent no command", i + 2, process)
        painted = wait_for(lambda: seam("Evaluate", FIRST_PAINT), "the page did not paint", i + 2, process)
        if i < 0:
            first_start = (first - launched, painted - launched_wall)
        else:
            starts.append(first - launched)
            paints.append(painted - launched_wall)
        if i == STARTS - 1:
            time.sleep(3)
            print(f"resident memory after start: quorvel {rss_kib(process.pid)} KiB")
            for pid, name in children(process.pid):
                print(f"resident memory after start: {name} {rss_kib(pid)} KiB")
        process.send_signal(signal.SIGTERM)
        if process.wait(15) != 0:
            sys.exit(f"start {i + 2}: the program did not quit cleanly")
        if i >= 0:
            bare.append(bare_host_paint(host, bare_page, i + 1))
            bare_own_page.append(bare_host_paint(host, page_dir, i + 1))
    print(f"first start in a fresh home (registers the program with the desktop): first command "
          f"{first_start[0]:.0f} ms, first contentful paint {first_start[1]:.0f} ms")
    print(f"cold start to the page's first command over the {STARTS} starts after it: "
          f"p50 {statistics.median(starts):.0f} ms, min {min(starts):.0f} ms, max {max(starts):.0f} ms")
    ours, theirs = statistics.median(paints), statistics.median(bare)
    print(f"launch to first contentful paint over the {STARTS} starts after it: quorvel p50 {ours:.0f} ms "
          f"(min {min(paints):.0f}, max {max(paints):.0f}); bare WebKitGTK host, same-size page from its "
          f"own scheme, p50 {theirs:.0f} ms (min {min(bare):.0f}, max {max(bare):.0f}); "
          f"{ours / theirs:.2f}x (target {PAINT_TARGET}x: {'met' if ours <= theirs * PAINT_TARGET else 'MISSED'})")
    own = statistics.median(bare_own_page)
    print(f"the same bare host loading this program's own page files: p50 {own:.0f} ms (min {min(bare_own_page):.0f}, "
          f"max {max(bare_own_page):.0f}): the page costs the engine {own - theirs:+.0f} ms over the same-size page, "
          f"the program adds {ours - own:+.0f} ms ({ours / own:.2f}x)")


if __name__ == "__main__":
    main()
