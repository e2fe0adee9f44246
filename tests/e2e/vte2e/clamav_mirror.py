"""A mirror of the test's own for the ClamAV engine's updater: an HTTP
server on 127.0.0.1 that serves the demo root's newer daily database and
can fail as a real mirror fails (a file that is not a database, a
download that stalls, a server that is gone); and the root's update
sources pointed at it for the time of a test, put back as they were
afterwards."""

import http.server
import os
import socket
import threading
import time
from email.utils import formatdate


class Mirror:
    WHOLE = "whole"
    STALL = "stall"

    def __init__(self):
        self.body = b""
        self.mode = self.WHOLE
        self.modified = time.time()
        self.requests = []
        self._stop = threading.Event()
        mirror = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 - the server's name for it
                mirror.requests.append(self.path)
                body, mode = mirror.body, mirror.mode
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Last-Modified", formatdate(mirror.modified, usegmt=True))
                self.end_headers()
                if mode == Mirror.STALL:
                    self.wfile.write(body[: len(body) // 2])
                    self.wfile.flush()
                    # Until the client gives up or the test ends.
                    self.connection.settimeout(0.2)
                    while not mirror._stop.is_set():
                        try:
                            if not self.connection.recv(512):
                                return
                        except socket.timeout:
                            continue
                        except OSError:
                            return
                    return
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        self.port = self._server.server_address[1]
        self._down = False

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def serve(self, body, mode=WHOLE):
        """From now on the mirror's file is `body`, changed just now."""
        self.body = body
        self.mode = mode
        self.modified = time.time()

    def go_down(self):
        """Nobody listens on the port any more: a server that went away."""
        if not self._down:
            self._stop.set()
            self._server.shutdown()
            self._server.server_close()
            self._thread.join(10)
            self._down = True

    def close(self):
        self.go_down()


class PointedSources:
    """The root's update sources naming `url`, with one attempt per run,
    until the block ends."""

    def __init__(self, root, url):
        self.path = os.path.join(root, "etc", "vantorgui-engine-clamav", "update-sources.conf")
        self.url = url
        self.original = None

    def __enter__(self):
        with open(self.path, "rb") as f:
            self.original = f.read()
        self._write(("# The end-to-end test's mirror, for the time of the test.\n"
                     "ExcludeDatabase main\nExcludeDatabase daily\nExcludeDatabase bytecode\n"
                     f"MaxAttempts 1\nDatabaseCustomURL {self.url}\n").encode())
        return self

    def __exit__(self, *exc):
        self._write(self.original)
        return False

    def _write(self, data):
        temporary = self.path + ".e2e"
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, self.path)


def signature_records(folder):
    """The signatures of the ClamAV text databases in `folder` (links
    followed), counted as libclamav counts them: one a line that is
    neither empty nor a comment."""
    count = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".ndb", ".hdb")):
            continue
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            count += sum(1 for line in f if line.strip() and not line.startswith("#"))
    return count
