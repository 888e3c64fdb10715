"""What the Python tests of the real program share: running commands, waiting, a test
certificate authority for loopback HTTPS, and the running program's test seam on the
session bus. Run them inside scripts/with-desktop-session.sh."""
import ast
import json
import os
import subprocess
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SEAM = ["gdbus", "call", "--session", "--dest", "app.quorvel.Panel", "--object-path",
        "/app/quorvel/Panel/TestSeam", "--method"]


class Failure(Exception):
    pass


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def eventually(check, what, seconds=30):
    deadline = time.monotonic() + seconds
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def make_certificates(folder, name="quorvel test CA"):
    """A certificate authority made for one run and a server certificate for 127.0.0.1 it
    signed: (ca.pem, server.pem, server.key)."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, name) for name in ("server.key", "server.csr", "server.pem"))
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as file:
        file.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
         "-subj", f"/CN={name}", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1"])
    run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
         "-days", "2", "-extfile", extensions])
    return ca, cert, key


def seam(method, *arguments, required=False):
    """A call on the running program's test seam: its JSON answer, or None when the
    program cannot answer (yet); with `required`, that is a failure."""
    # gdbus reads each argument as GVariant text, so a string goes in as a quoted literal.
    quoted = ["'" + text.replace("\\", "\\\\").replace("'", "\\'").replace("\n", "\\n") + "'" for text in arguments]
    done = subprocess.run(SEAM + ["app.quorvel.TestSeam." + method, "--timeout", "90", *quoted],
                          capture_output=True, text=True)
    if done.returncode != 0:
        if required:
            raise Failure(f"the test seam's {method} failed: {done.stderr.strip()}")
        return None
    return json.loads(ast.literal_eval(done.stdout.strip())[0])


def page_ready():
    try:
        return seam("Evaluate", "return document.getElementById('root')?.textContent?.length > 0") is True
    except (ValueError, SyntaxError):
        return False
