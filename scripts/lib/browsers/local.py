"""The local side of a browser run: the page's directory served on 127.0.0.1, finding a
browser's programs, and starting, waiting for and ending the processes of one run."""

import functools
import http.server
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time


class Site:
    """A directory served on a free port of 127.0.0.1, until closed; nothing is cached, unless
    cache_control says otherwise (the Cache-Control header of every response)."""

    def __init__(self, directory, cache_control="no-store"):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", cache_control)
                super().end_headers()

        handler = functools.partial(Quiet, directory=directory)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def find_program(setting, names):
    """The program the environment variable names, or the first of the names on the PATH."""
    if os.environ.get(setting):
        return os.environ[setting]
    return next(filter(None, map(shutil.which, names)), None)


def missing_programs(*programs):
    """Which of the programs (each a setting and its names) cannot be found, as a sentence;
    None when all are there."""
    for setting, names in programs:
        if not find_program(setting, names):
            return f"none of {', '.join(names)} found (or set {setting})"
    return None


def written(path, parse):
    """What parse makes of the file's text, once a browser has written it; None before."""
    try:
        with open(path) as f:
            return parse(f.read())
    except (FileNotFoundError, ValueError):
        return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Run:
    """The processes and the profile directory of one browser run, all gone at close."""

    def __init__(self, engine):
        self.directory = tempfile.mkdtemp(prefix=f"qmw260-{engine}-")
        self.processes = []

    def path(self, name):
        return os.path.join(self.directory, name)

    def start(self, command, env=None, **options):
        """Starts the command with its output in a log file of the run's."""
        log = open(self.path(os.path.basename(command[0]) + ".log"), "ab")
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, env={**os.environ, **(env or {})},
                                   **options)
        log.close()
        self.processes.append(process)
        return process

    def wait_for(self, condition, what, seconds):
        """Waits for the condition while the run's processes run; their log when they end."""
        deadline = time.monotonic() + seconds
        while not (value := condition()):
            ended = [p for p in self.processes if p.poll() is not None]
            if ended or time.monotonic() > deadline:
                problem = "ended" if ended else f"did not answer within {seconds} s"
                raise RuntimeError(f"{what}: the browser {problem}\n{self.logs()}")
            time.sleep(0.05)
        return value

    def logs(self):
        texts = []
        for name in sorted(os.listdir(self.directory)):
            if name.endswith(".log"):
                with open(self.path(name), errors="replace") as f:
                    texts.append(f"--- {name}\n{f.read()[-4000:]}")
        return "\n".join(texts)

    def close(self):
        """Ends the processes, last started first: politely, then by force."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.directory, ignore_errors=True)
