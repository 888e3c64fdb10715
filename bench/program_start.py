#!/usr/bin/env python3
"""Cold start of the quorvel program in the headless desktop session: from the launch of a
new process to the first command its page sends (the program's own steady-clock stamp,
read through the test seam of a test build), over ten starts; then the resident memory of
the program and of each of its web processes once the page has settled.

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


def seam(method):
    out = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "app.quorvel.Panel", "--object-path",
         "/app/quorvel/Panel/TestSeam", "--method", "app.quorvel.TestSeam." + method],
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


def main():
    program = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "build", "bin", "quorvel")
    starts = []
    for i in range(STARTS):
        home = tempfile.mkdtemp(prefix="quorvel-bench-")
        env = dict(os.environ, APPDATA=home + "/roaming", LOCALAPPDATA=home + "/local",
                   XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data")
        launched = time.monotonic() * 1000
        process = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
        first = None
        while first is None and time.monotonic() * 1000 - launched < 30000:
            answer = seam("FirstRequest")
            if answer not in (None, "", "null"):
                first = float(answer)
            else:
                time.sleep(0.02)
        if first is None:
            process.kill()
            sys.exit(f"start {i + 1}: the page sent no command within 30 s")
        starts.append(first - launched)
        if i == STARTS - 1:
            time.sleep(3)
            print(f"resident memory after start: quorvel {rss_kib(process.pid)} KiB")
            for pid, name in children(process.pid):
                print(f"resident memory after start: {name} {rss_kib(pid)} KiB")
        process.send_signal(signal.SIGTERM)
        if process.wait(15) != 0:
            sys.exit(f"start {i + 1}: the program did not quit cleanly")
    print(f"cold start to the page's first command over {STARTS} starts: "
          f"p50 {statistics.median(starts):.0f} ms, min {min(starts):.0f} ms, max {max(starts):.0f} ms")


if __name__ == "__main__":
    main()
