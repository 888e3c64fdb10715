#!/usr/bin/env python3
"""An installed quorvel updates itself from a release served on loopback.

Three releases are made with scripts/release.sh (test flavour, so the program trusts the
run's own certificate authority and carries the test seam), signed by a key pair made for
this run. The oldest is installed for the user with scripts/install.sh; the others are
served over HTTPS from 127.0.0.1. Then, with the installed program running:

  1. a tampered tarball is served: the check at start-up reports checking, downloading,
     error, and the installed version stays;
  2. the real tarball is served: check_for_update reports checking, downloading, ready;
     restart_to_update installs it and the same process runs the new version, which
     tidies the old one away and finds nothing newer;
  3. the program is quit, the newest release served and the program started again: its
     start-up check installs without asking and the process runs the newest version.

    scripts/with-desktop-session.sh python3 tests/program/update_end_to_end.py [WORK_DIR]

WORK_DIR (default build-update-e2e) keeps the release build between runs.
"""
import http.server
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading

from program_session import SOURCE, Failure, eventually, make_certificates, page_ready, run, seam

OLD, NEW, NEWEST = "9.0.0", "9.1.0", "9.2.0"
SIGNER = "quorvel update test"


class Releases(http.server.BaseHTTPRequestHandler):
    """Serves the files of `folder` by name (noting each in `served`); everything else is 404."""
    folder = None
    served = []

    def do_GET(self):
        name = os.path.basename(self.path)
        path = os.path.join(Releases.folder, name)
        if not name or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as file:
            body = file.read()
        Releases.served.append(name)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def post_command(command):
    """Sends a command as the page does, without waiting for its answer (the program may
    be gone before the seam answers)."""
    message = json.dumps({"id": 990000 + len(command), "cmd": command, "args": {}})
    seam("Evaluate", f"window.webkit.messageHandlers.quorvel.postMessage({json.dumps(message)}); return null;")


def call_command(command):
    """Sends a command as the page does and answers the program's reply to it."""
    script = """
      const id = 991000;
      const answer = new Promise((resolve) => {
        const receive = window.__quorvel.receive;
        window.__quorvel.receive = (message) => {
          const reply = typeof message === "string" ? JSON.parse(message) : message;
          if (reply && reply.id === id) {
            window.__quorvel.receive = receive;
            resolve(reply);
          } else {
            receive(message);
          }
        };
      });
      window.webkit.messageHandlers.quorvel.postMessage(JSON.stringify({ id, cmd: %s, args: {} }));
      return await answer;
    """ % json.dumps(command)
    return seam("Evaluate", script, required=True)


def update_statuses():
    events = seam("Events") or []
    return [payload for name, payload in events if name == "update-status"]


def states(statuses):
    return [status["state"] for status in statuses]


def wait_for_statuses(expected, what, seconds=60):
    seen = []

    def arrived():
        seen[:] = update_statuses()
        return states(seen) == expected and list(seen)
    try:
        return eventually(arrived, what, seconds)
    except Failure as failure:
        raise Failure(f"{failure}; update-status so far: {states(seen)}") from None


def running_program(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        return None


def main():
    work = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build-update-e2e"))
    temp = tempfile.mkdtemp(prefix="quorvel-update-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Releases)
    program = None
    serving = False
    log_path = os.path.join(temp, "program.log")
    try:
        port = server.server_address[1]
        origin = f"https://127.0.0.1:{port}"
        ca, cert, key = make_certificates(temp, "quorvel update test CA")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

        public_key, secret_key = os.path.join(temp, "release.pub"), os.path.join(temp, "release.key")
        run(["minisign", "-G", "-W", "-p", public_key, "-s", secret_key])

        home = os.path.join(temp, "home")
        prefix = os.path.join(home, ".local")
        user_env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(prefix, "share"))
        release_env = dict(user_env, FLAVOUR="test", MANIFEST_URL=f"{origin}/latest.json",
                           RELEASE_BUILD_DIR=work, SIGNER=SIGNER)
        release = [os.path.join(SOURCE, "scripts", "release.sh")]
        print(f"update e2e: building release {OLD} (a first run takes minutes)", flush=True)
        run(["bash", *release, OLD, secret_key, public_key, origin, os.path.join(temp, "old")], env=release_env)
        run(["bash", os.path.join(SOURCE, "scripts", "install.sh"), work, prefix], env=user_env)
        print(f"update e2e: building release {NEW}", flush=True)
        run(["bash", *release, NEW, secret_key, public_key, origin, os.path.join(temp, "new")], env=release_env)
        print(f"update e2e: building release {NEWEST}", flush=True)
        run(["bash", *release, NEWEST, secret_key, public_key, origin, os.path.join(temp, "newest")], env=release_env)

        root = os.path.join(prefix, "lib", "quorvel")
        installed = lambda: os.readlink(os.path.join(root, "current"))
        if installed() != f"versions/{OLD}":
            raise Failure(f"install.sh linked current to {installed()}")

        # The tampered copy: the same manifest and signature, one byte of the tarball changed.
        tampered = os.path.join(temp, "tampered")
        shutil.copytree(os.path.join(temp, "new"), tampered)
        tarball = os.path.join(tampered, f"quorvel-{NEW}-linux-{os.uname().machine}.tar.gz")
        with open(tarball, "r+b") as file:
            file.seek(os.path.getsize(tarball) // 2)
            byte = file.read(1)
            file.seek(-1, os.SEEK_CUR)
            file.write(bytes([byte[0] ^ 0x01]))

        Releases.folder = tampered
        threading.Thread(target=server.serve_forever, daemon=True).start()
        serving = True

        program_env = dict(user_env, APPDATA=os.path.join(home, "roaming"), LOCALAPPDATA=os.path.join(home, "local"),
                           QUORVEL_TEST_CA_FILE=ca, QUORVEL_LOG="1")

        def start_program():
            with open(log_path, "a") as log:
                return subprocess.Popen([os.path.join(prefix, "bin", "quorvel")], env=program_env,
                                        stdout=log, stderr=subprocess.STDOUT)
        program = start_program()
        exe = lambda version: os.path.join(os.path.realpath(os.path.join(root, "versions")), version, "bin", "quorvel")
        old_exe, new_exe = exe(OLD), exe(NEW)

        # 1. A tampered release is refused and nothing changes.
        eventually(page_ready, "the installed program's page")
        wait_for_statuses(["checking", "downloading", "error"], "the start-up check to refuse the tampered release")
        if os.path.basename(tarball) not in Releases.served:
            raise Failure(f"the tampered tarball was never fetched (served: {Releases.served})")
        if installed() != f"versions/{OLD}" or os.path.exists(os.path.join(root, "versions", NEW)):
            raise Failure("the tampered release changed the installation")
        if program.poll() is not None or running_program(program.pid) != old_exe:
            raise Failure("the program did not keep running the installed version")
        print("update e2e: a tampered release is refused", flush=True)

        # 2. The real release: checked, downloaded, verified, then installed on restart.
        Releases.folder = os.path.join(temp, "new")
        answer = call_command("check_for_update")
        if not answer or answer.get("ok") != {"state": "ready", "version": NEW}:
            raise Failure(f"check_for_update answered {answer}")
        statuses = wait_for_statuses(["checking", "downloading", "error", "checking", "downloading", "ready"],
                                     "check_for_update to make the release ready")
        if statuses[-1].get("version") != NEW:
            raise Failure(f"ready names {statuses[-1]}")
        if installed() != f"versions/{OLD}":
            raise Failure("a ready release was installed before the restart")
        post_command("restart_to_update")
        eventually(lambda: running_program(program.pid) == new_exe, f"process {program.pid} to run {NEW}")
        eventually(page_ready, "the updated program's page")
        # The new version checks at start and finds nothing newer than itself.
        wait_for_statuses(["checking", "none"], "the updated program's first check")
        if installed() != f"versions/{NEW}":
            raise Failure(f"current links to {installed()}")
        leftovers = sorted(os.listdir(os.path.join(root, "versions")))
        if leftovers != [NEW]:
            raise Failure(f"versions/ holds {leftovers} after the update settled")
        info = call_command("app_info").get("ok") or {}
        if info.get("version") != NEW:
            raise Failure(f"the running program reports {info}")
        # The release ships the program's own signature: the integrity status checks it.
        integrity = call_command("signature").get("ok") or {}
        if integrity.get("state") != "signed" or integrity.get("publisher") != SIGNER:
            raise Failure(f"the updated program's integrity status is {integrity}")
        print(f"update e2e: {OLD} updated itself to {NEW} in process {program.pid}", flush=True)

        program.send_signal(signal.SIGTERM)
        if program.wait(timeout=20) != 0:
            raise Failure(f"the updated program ended with {program.returncode}")

        # 3. At start-up a newer release is installed without asking.
        Releases.folder = os.path.join(temp, "newest")
        program = start_program()
        eventually(lambda: running_program(program.pid) == exe(NEWEST), f"process {program.pid} to run {NEWEST}", 90)
        eventually(page_ready, "the newest program's page")
        wait_for_statuses(["checking", "none"], "the newest program's first check")
        leftovers = sorted(os.listdir(os.path.join(root, "versions")))
        if installed() != f"versions/{NEWEST}" or leftovers != [NEWEST]:
            raise Failure(f"after the start-up install: current {installed()}, versions/ {leftovers}")
        print(f"update e2e: the start-up check installed {NEWEST} without asking", flush=True)
        program.send_signal(signal.SIGTERM)
        if program.wait(timeout=20) != 0:
            raise Failure(f"the newest program ended with {program.returncode}")
        program = None
        print("update e2e: passed", flush=True)
        return 0
    except Failure as failure:
        print(f"update e2e: FAILED: {failure}", file=sys.stderr)
        if os.path.exists(log_path):
            with open(log_path) as log:
                print("--- the program's log ---\n" + log.read()[-6000:], file=sys.stderr)
        return 1
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        if serving:
            server.shutdown()
        server.server_close()
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
