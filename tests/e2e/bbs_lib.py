"""What the BBS checks in Python share: the failure list, the sections of
docs/SYSOP.md they take their lines from, files written with CR LF as a BBS
writes them, and the reading end of a caller.
"""

import os
import re
import select
import sys
import time

PROMPT_WAIT = 20.0      # generous: only to fail a hang

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, flush=True)


def finish():
    """Ends the check with the verdict of all its failures."""
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


def guide_section(guide_text, heading):
    """The guide's text from `heading` to the next heading of its level."""
    start = guide_text.index(heading)
    end = guide_text.index("\n### ", start + 1)
    return guide_text[start:end]


def code_blocks(section):
    return re.findall(r"^```[a-z]*\n(.*?)^```", section, re.S | re.M)


def write_crlf(path, lines):
    """ASCII lines ended by CR LF, as the BBS packages write their files."""
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


class Reader:
    """The caller's reading end: `take` gets every piece the door sends."""

    def __init__(self, read_fd):
        self.read_fd = read_fd
        self.received = bytearray()
        self.closed = False

    def take(self, data):
        self.received += data

    def read_once(self, seconds):
        if self.closed:
            return False
        ready, _, _ = select.select([self.read_fd], [], [], max(seconds, 0))
        if not ready:
            return False
        try:
            data = os.read(self.read_fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return False
        self.take(data)
        return True

    def wait_until(self, found, timeout=PROMPT_WAIT):
        """found()'s first true answer, or None once `timeout` has passed."""
        deadline = time.monotonic() + timeout
        while True:
            answer = found()
            if answer:
                return answer
            left = deadline - time.monotonic()
            if left <= 0 or self.closed:
                return None
            self.read_once(min(left, 0.1))
