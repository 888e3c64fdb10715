#!/usr/bin/env python3
"""The road a person takes with the real program: quorvel (test flavour) signed in to the
stand-in service with a note open, beside our GTK practice program and zenity, a program
we did not write. The shortcut is pressed through XTest as fingers press it (modifiers
first and last, E let go first and last, held briefly and long); each press must put the
next section into the focused field with the right line handling, the page must move on,
and the user's clipboard (a text and a PNG) must come back byte for byte. The test seam
only reads the page's state and signs in; it never drives an insert.

    scripts/with-desktop-session.sh python3 tests/program/road_test.py BUILD_DIR [RUNS]

The stand-in service runs behind a TLS front on 127.0.0.1:8787 (the test flavour's
service address), with a certificate authority made for the run.
"""
import base64
import contextlib
import json
import os
import re
import select
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from program_session import SOURCE, Failure, eventually, make_certificates, page_ready, run, seam

SERVICE_PORT = 8787
ACCOUNT, PASSWORD = "ben@clinic.test", "quorvel-dev"
USER_TEXT = "the user's own copy ✓"


def tiny_png():
    """A real 2×2 PNG, as an image copied from another program would be."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes([200, 30, 30, 30, 200, 30]) for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


USER_PNG = tiny_png()


# --- the stand-in service behind TLS ---

class TlsFront:
    """Accepts TLS on 127.0.0.1:`port` and forwards the plain bytes to `target_port`."""

    def __init__(self, port, target_port, cert, key):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.target_port = target_port
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            self.listener.bind(("127.0.0.1", port))
        except OSError as error:
            raise Failure(f"port {port} is taken ({error}): stop the other stand-in service first") from None
        self.listener.listen(16)
        self.closed = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def serve(self, client):
        try:
            secure = self.context.wrap_socket(client, server_side=True)
            upstream = socket.create_connection(("127.0.0.1", self.target_port))
        except (OSError, ssl.SSLError):
            client.close()
            return
        with secure, upstream:
            ends = [secure, upstream]
            while True:
                readable, _, _ = select.select(ends, [], [], 30)
                if not readable:
                    return
                for end in readable:
                    try:
                        data = end.recv(65536)
                    except (OSError, ssl.SSLWantReadError):
                        data = b"" if end is upstream else None
                    if data is None:
                        continue
                    if not data:
                        return
                    (upstream if end is secure else secure).sendall(data)

    def close(self):
        self.closed = True
        self.listener.close()


def start_stand_in(cert, key, log):
    run(["npm", "--prefix", os.path.join(SOURCE, "devservice"), "run", "--silent", "build"])
    service = subprocess.Popen(["node", os.path.join(SOURCE, "devservice", "dist", "src", "main.js")],
                               env=dict(os.environ, QUORVEL_DEVSERVICE_PORT="0"), stdout=subprocess.PIPE,
                               stderr=log, text=True)
    line = service.stdout.readline()
    found = re.search(r"http://127\.0\.0\.1:(\d+)", line)
    if not found:
        service.kill()
        raise Failure(f"the stand-in service did not start: {line!r}")
    # Keep reading its output so it never blocks on a full pipe.
    threading.Thread(target=lambda: [None for _ in service.stdout], daemon=True).start()
    return service, TlsFront(SERVICE_PORT, int(found.group(1)), cert, key)


# --- programs beside ours ---

class Practice:
    """Our GTK practice program, driven a line at a time (tests/support/practice)."""

    def __init__(self, build, title="Practice records"):
        self.process = subprocess.Popen([os.path.join(build, "bin", "quorvel-practice"), title],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.read() != "ready":
            raise Failure("the practice program did not start")

    def read(self, seconds=20):
        ready, _, _ = select.select([self.process.stdout], [], [], seconds)
        if not ready:
            raise Failure("the practice program did not answer")
        return self.process.stdout.readline().rstrip("\n")

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.read()
        if answer.startswith("error"):
            raise Failure(f"practice program: {line.split()[0]}: {answer}")
        return answer

    def text(self, field):
        return json.loads(self.ask(f"get {field}"))

    def set_clipboard(self):
        self.ask("clip-set " + json.dumps({"UTF8_STRING": base64.b64encode(USER_TEXT.encode()).decode(),
                                           "image/png": base64.b64encode(USER_PNG).decode()}))

    def clipboard(self, target):
        answer = json.loads(self.ask(f"clip-get {target}"))
        return None if answer is None else base64.b64decode(answer)

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()


def active_window_name():
    done = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else ""


def start_zenity(*arguments, title):
    process = subprocess.Popen(["zenity", *arguments, "--title", title], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    eventually(lambda: active_window_name() == title, f"zenity's window {title!r}", 20)
    return process


# --- fingers ---

def keys(*steps, held_ms=50):
    """Keys going down (+name) and up (-name) in order, `held_ms` after the last one down."""
    command = ["xdotool"]
    was_down = False
    for step in steps:
        down = step[0] == "+"
        if was_down and not down:
            command += ["sleep", str(held_ms / 1000)]
        command += ["keydown" if down else "keyup", step[1:]]
        was_down = down
    run(command)


PRESSES = {
    "modifiers first, E up first, 50 ms": (("+ctrl", "+shift", "+e", "-e", "-shift", "-ctrl"), 50),
    "modifiers up first, 600 ms": (("+ctrl", "+shift", "+e", "-ctrl", "-shift", "-e"), 600),
    "Shift first, E up last, 50 ms": (("+shift", "+ctrl", "+e", "-shift", "-ctrl", "-e"), 50),
    "E up first, 600 ms": (("+ctrl", "+shift", "+e", "-e", "-ctrl", "-shift"), 600),
}


def press(how):
    steps, held = PRESSES[how]
    keys(*steps, held_ms=held)


# --- the page's state, read through the seam ---

def cursor():
    answer = seam("Send", json.dumps({"type": "getNoteCursor"}), required=True)
    return (answer or {}).get("cursor")


def next_result(before_at, what, seconds=15):
    """The cursor's lastResult once an attempt after `before_at` is recorded."""
    def recorded():
        last = (cursor() or {}).get("lastResult")
        return last if last and last.get("at", 0) > before_at else None
    return eventually(recorded, what, seconds)


def last_at():
    last = (cursor() or {}).get("lastResult")
    return last.get("at", 0) if last else 0


def single_line(text):
    """The text as a single-line field gets it: blank lines at both ends dropped, each run
    of line breaks with the blanks around it one space."""
    text = re.sub(r"^([ \t]*(\r\n|\r|\n))+", "", text)
    text = re.sub(r"((\r\n|\r|\n)[ \t]*)+$", "", text)
    return re.sub(r"[ \t]*(\r\n|\r|\n)([ \t]*(\r\n|\r|\n))*[ \t]*", " ", text)


def as_field_keeps(text):
    """A GTK multi-line field keeps our CR LF line breaks as LF."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


SIGN_IN = """
  const form = document.querySelector('form');
  if (!form) return false;
  const fill = (name, value) => {
    const input = form.querySelector(`input[name=${name}]`);
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  fill('email', %s);
  fill('password', %s);
  // The form's handler sees the fields once the page has drawn them.
  await new Promise((resolve) => setTimeout(resolve, 100));
  form.requestSubmit();
  return true;
""" % (json.dumps(ACCOUNT), json.dumps(PASSWORD))

OPEN_FIRST_NOTE = """
  const row = document.querySelector('.notes-list .list-row.kind-ready');
  if (!row) return false;
  row.click();
  return true;
"""


def open_a_note():
    eventually(lambda: seam("Evaluate", SIGN_IN), "the sign-in form", 30)
    eventually(lambda: seam("Evaluate", OPEN_FIRST_NOTE), "the notes list", 30)
    return eventually(lambda: (c := cursor()) and c.get("sections") and c, "the note cursor", 30)


# --- one road ---

def quit_from_tray(pid):
    """Clicks the tray menu's "Quit quorvel" over the bus, as a desktop's panel does."""
    item = f"org.kde.StatusNotifierItem-{pid}-1"
    menu = run(["gdbus", "call", "--session", "--dest", item, "--object-path", "/StatusNotifierItem/Menu",
                "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"])
    entry = re.search(r"\((\d+), \{[^}]*'label': <'Quit quorvel'>", menu)
    if not entry:
        raise Failure(f"the tray menu has no \"Quit quorvel\": {menu[:300]}")
    run(["gdbus", "call", "--session", "--dest", item, "--object-path", "/StatusNotifierItem/Menu",
         "--method", "com.canonical.dbusmenu.Event", "--", entry.group(1), "clicked", "<''>", "0"])


class Road:
    def __init__(self, build, temp, ca, log):
        self.build, self.temp, self.ca, self.log = build, temp, ca, log
        self.program = None
        self.practice = None
        self.zenity = []

    def start(self, run_number):
        home = os.path.join(self.temp, f"home-{run_number}")
        env = dict(os.environ, APPDATA=os.path.join(home, "roaming"), LOCALAPPDATA=os.path.join(home, "local"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                   QUORVEL_TEST_CA_FILE=self.ca, QUORVEL_LOG="1")
        self.program = subprocess.Popen([os.path.join(self.build, "bin", "quorvel")], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        eventually(page_ready, "the panel's page", 60)
        self.note = open_a_note()
        self.practice = Practice(self.build)

    def stop(self, through_tray=False):
        """Ends the run as a person does: from the tray's "Quit quorvel" or, as the session
        does at log-out, with SIGTERM. Either way the program must end cleanly."""
        for process in self.zenity:
            if process.poll() is None:
                process.kill()
        self.zenity = []
        if self.practice:
            self.practice.close()
            self.practice = None
        if self.program and self.program.poll() is None:
            how = "quitting from the tray" if through_tray else "SIGTERM"
            if through_tray:
                quit_from_tray(self.program.pid)
            else:
                self.program.terminate()
            try:
                self.program.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.program.kill()
                raise Failure(f"the program did not end on {how}")
            if self.program.returncode != 0:
                raise Failure(f"the program ended with {self.program.returncode} on {how}")
        self.program = None

    def entry(self, index):
        return cursor()["sections"][index]

    def check_clipboard_is_the_users(self, what):
        text, png = self.practice.clipboard("UTF8_STRING"), self.practice.clipboard("image/png")
        if text != USER_TEXT.encode() or png != USER_PNG:
            raise Failure(f"{what}: the user's clipboard came back as {text!r} and "
                          f"{'the same PNG' if png == USER_PNG else repr(png)[:60]}")

    def shortcut_into(self, focus, how, what):
        """Focuses a field (a callable), restores the user's clipboard, presses the shortcut;
        the cursor's recorded result."""
        self.practice.set_clipboard()
        focus()
        before = last_at()
        press(how)
        return next_result(before, f"{what}: an attempt recorded after the press")

    def expect_inserted(self, result, index, what):
        entry = cursor()["sections"][index]
        if not result.get("ok") or result.get("sectionId") != entry["id"] or entry.get("state") != "done" \
                or entry.get("unverified"):
            raise Failure(f"{what}: recorded {result}, entry {entry.get('title')} is {entry.get('state')}"
                          f"{' (unverified)' if entry.get('unverified') else ''}")

    def expect_field(self, field, expected, what):
        if self.practice.text(field) != expected:
            raise Failure(f"{what}: the field holds {self.practice.text(field)!r}")

    def focus_practice(self, field):
        return lambda: self.practice.ask(f"focus {field}") and time.sleep(0.2)

    def road(self):
        entries = cursor()["sections"]
        if len(entries) < 4:
            raise Failure(f"the note has {len(entries)} sections; the road needs four")
        if cursor().get("nextIndex") != 0:
            raise Failure(f"a fresh note's next section is {cursor().get('nextIndex')}")

        # 1. Into the practice program's multi-line field: line breaks kept.
        self.practice.ask('set notes ""')
        result = self.shortcut_into(self.focus_practice("notes"), "modifiers first, E up first, 50 ms",
                                       "multi-line field")
        self.expect_inserted(result, 0, "multi-line field")
        self.expect_field("notes", as_field_keeps(entries[0]["text"]), "multi-line field")
        self.check_clipboard_is_the_users("multi-line field")
        if cursor().get("nextIndex") != 1:
            raise Failure("the page did not move on to the second section")

        # 2. Into a single-line entry, the modifiers let go first and held long: one line.
        self.practice.ask('set entry ""')
        result = self.shortcut_into(self.focus_practice("entry"), "modifiers up first, 600 ms",
                                       "single-line field")
        self.expect_inserted(result, 1, "single-line field")
        self.expect_field("entry", single_line(entries[1]["text"]), "single-line field")
        self.check_clipboard_is_the_users("single-line field")

        # 3. A quick second press into the same field asks first; a third within 3 s goes in.
        result = self.shortcut_into(lambda: None, "Shift first, E up last, 50 ms", "same field, second press")
        if result.get("ok") or result.get("reason") != "same-field":
            raise Failure(f"a second press into the same field recorded {result}")
        self.expect_field("entry", single_line(entries[1]["text"]), "the refused press")
        self.check_clipboard_is_the_users("same field, refused press")
        result = self.shortcut_into(lambda: None, "E up first, 600 ms", "same field, confirming press")
        self.expect_inserted(result, 2, "same field, confirming press")
        self.expect_field("entry", single_line(entries[1]["text"]) + single_line(entries[2]["text"]),
                          "same field, confirming press")
        self.check_clipboard_is_the_users("same field, confirming press")

        # 4. A field in a dialog opened a moment before, in a program we did not write.
        title = "Weight check"
        self.practice.set_clipboard()
        dialog = start_zenity("--entry", "--text", "Weight", title=title)
        self.zenity.append(dialog)
        before = last_at()
        press("modifiers first, E up first, 50 ms")
        result = next_result(before, "the fresh dialog's field: an attempt recorded")
        self.expect_inserted(result, 3, "the fresh dialog's field")
        self.check_clipboard_is_the_users("the fresh dialog's field")
        run(["xdotool", "key", "Return"])
        dialog.wait(timeout=10)
        self.zenity.remove(dialog)

        # 5. The whole note into zenity's editable text view.
        seam("Send", json.dumps({"type": "setNoteMode", "mode": "whole"}), required=True)
        title = "Visit record"
        self.practice.set_clipboard()
        editor = start_zenity("--text-info", "--editable", title=title)
        self.zenity.append(editor)
        before = last_at()
        press("modifiers up first, 600 ms")
        result = next_result(before, "the whole note: an attempt recorded")
        if not result.get("ok") or result.get("sectionId") != "__whole":
            raise Failure(f"the whole note recorded {result}")
        self.check_clipboard_is_the_users("the whole note")

        # 6. No field: the section is copied for the user to paste, and the page says so.
        seam("Send", json.dumps({"type": "setNoteMode", "mode": "sections"}), required=True)
        seam("Send", json.dumps({"type": "resetSections"}), required=True)
        result = self.shortcut_into(self.focus_practice("button"), "E up first, 600 ms", "no field")
        if result.get("ok") or result.get("reason") != "copied":
            raise Failure(f"a press with no field recorded {result}")
        copied = self.practice.clipboard("UTF8_STRING")
        if copied is None or as_field_keeps(copied.decode()) != as_field_keeps(cursor()["sections"][0]["text"]):
            raise Failure(f"a press with no field left {copied!r} on the clipboard")
        if cursor().get("nextIndex") != 0:
            raise Failure("a press with no field moved the page on")


@contextlib.contextmanager
def road_session(build, name):
    """The stand-in service behind its TLS front and a Road ready to start, all ended and
    removed on leaving; yields (road, the program's log path)."""
    temp = tempfile.mkdtemp(prefix=f"quorvel-{name}-")
    log_path = os.path.join(temp, "program.log")
    service = front = road = None
    try:
        with open(log_path, "w") as log:
            ca, cert, key = make_certificates(temp, f"quorvel {name} CA")
            service, front = start_stand_in(cert, key, log)
            road = Road(build, temp, ca, log)
            yield road, log_path
    finally:
        if road:
            try:
                road.stop()
            except Failure:
                pass
        if front:
            front.close()
        if service and service.poll() is None:
            service.terminate()
            service.wait()
        shutil.rmtree(temp, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    log_path = None
    try:
        with road_session(build, "road") as (road, log_path):
            for number in range(1, runs + 1):
                road.start(number)
                road.road()
                road.stop(through_tray=number % 2 == 1)
                print(f"road test: run {number} of {runs} passed", flush=True)
        print(f"{runs} passed, 0 failed")
        return 0
    except Failure as failure:
        print(f"road test: FAILED: {failure}", file=sys.stderr)
        if log_path and os.path.exists(log_path):
            with open(log_path, errors="replace") as log:
                print("--- the program's log ---\n" + log.read()[-6000:], file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
