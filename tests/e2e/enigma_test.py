#!/usr/bin/env python3
"""The door as ENiGMA 1/2's abracadabra module starts it, played by a caller
on a VT100-type terminal.

The wrapper script, the door configuration file and the menu entries are
taken from the ENiGMA 1/2 section of docs/SYSOP.md, so the guide's lines are
the ones tested. Each entry runs once: the drop file written as ENiGMA 1/2
0.5 writes it (constant times, COM1 on a pty), the wrapper started on an
80x25 pty with an empty environment (as `env:` leaves it), the drop file
deleted when the door ends. The caller's screen is pyte's, which follows
xterm: ESC[2J clears without moving the cursor. The caller checks that
every help page is drawn from row 1, column 1; that the pager pages on the
digit keys and on the cursor keys' escape sequences; that DEL erases at a
line prompt; that the cursor keys at a move prompt type nothing; that the
caller gets colour; and, in the byte stream, that every clear is followed
by a cursor home.

Usage: enigma_test.py QUIRDEL_BINARY SAMPLE_DIR SYSOP_MD
"""
import fcntl
import os
import re
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

import pyte

from bbs_lib import PROMPT_WAIT, Reader, code_blocks, fail, finish, guide_section, write_crlf

COLUMNS, ROWS = 80, 25
PAGE_LINES = 23
GUIDE_DOOR_DIR = "/srv/bbs/doors/quirdel"
GUIDE_DOOR = "/usr/games/quirdel"
CALLER_NAME = "QUINN TESTER"
CALLER_FIRST = "QUINN"
PAGE_WAIT = 3.0         # a key that should move the page and did not
SETTLE = 0.15           # lets the door finish a screen and its input flush
ESCAPE_DELAY_PASSED = 0.4

class Abort(Exception):
    """The call cannot go on; the rest of its checks are left out."""


# --- the guide ----------------------------------------------------------

def guide_launch(guide_path):
    """The wrapper, ENIGMA.CFG and the menu entries (type, cmd, args)."""
    section = guide_section(open(guide_path, encoding="utf-8").read(), "### ENiGMA 1/2")
    blocks = code_blocks(section)
    wrapper = next(b for b in blocks if b.startswith("#!/bin/sh\n# quirdel-enigma.sh"))
    config = next(b for b in blocks if b.startswith("%DIRECTORY%\n"))
    entries = []
    for block in blocks:
        kind = re.search(r"^\s*dropFileType: (\w+)$", block, re.M)
        if not kind:
            continue
        cmd = re.search(r"^\s*cmd: (\S+)$", block, re.M).group(1)
        args = re.findall(r'"([^"]*)"', re.search(r"^\s*args: \[(.*)\]$", block, re.M).group(1))
        entries.append((kind.group(1), cmd, args))
    if "dropFileType: DORINFO" in section and not any(k == "DORINFO" for k, _, _ in entries):
        # "the same with dropFileType: DORINFO": the DOOR.SYS entry's words.
        door = next(e for e in entries if e[0] == "DOOR")
        entries.append(("DORINFO", door[1], door[2]))
    return wrapper, config, entries


def install(sample, door, wrapper, config):
    """A door directory of the sample's files with the guide's wrapper."""
    work = tempfile.mkdtemp(prefix="quirdel-enigma-")
    door_dir = os.path.join(work, "door")
    shutil.copytree(sample, door_dir)
    script = wrapper.replace(GUIDE_DOOR_DIR, door_dir).replace(GUIDE_DOOR, door)
    script_path = os.path.join(door_dir, "quirdel-enigma.sh")
    with open(script_path, "w") as f:
        f.write(script)
    os.chmod(script_path, 0o755)
    lines = config.rstrip("\n").split("\n") + ["", ""]
    write_crlf(os.path.join(door_dir, "ENIGMA.CFG"), lines)
    return work, door_dir


# --- the drop files, as ENiGMA 1/2 0.5 writes them ------------------------

def drop_file(kind, node):
    """(file name, lines): constant times, COM1 although the door is on a pty."""
    if kind == "DOOR32":
        return "DOOR32.SYS", ["2", "-1", "57600", "ENiGMA-BBS 0.5", "7", CALLER_NAME.title(),
                              "quinn", "10", "546", "1", str(node)]
    if kind == "DOOR":
        lines = ["COM1:", "57600", "8", str(node), "57600", "Y", "N", "Y", "Y",
                 CALLER_NAME.title(), "Springfield", "000-000-0000", "000-000-0000", "",
                 "10", "3", "12-24-2026", "15360", "546", "GR", "25", "N", "", "",
                 "12-31-2099", "7", "Z", "0", "0", "0", "999999", "01-01-1970", "", "",
                 "Sam Sysop", "quinn", "none", "Y", "N", "Y", "7", "0", "12-24-2026",
                 "03:00", "03:00", "32768", "0", "0", "0", "", "0", "0"]
        return "DOOR.SYS", lines
    if kind == "DORINFO":
        return "DORINFO%d.DEF" % node, ["The Tarnvel BBS", "Sam", "Sysop", "COM1",
                                        "57600 BAUD,N,8,1", "0", CALLER_FIRST, CALLER_FIRST,
                                        "Springfield", "2", "10", "546", "-1"]
    raise ValueError(kind)


def caller_name(kind):
    return CALLER_FIRST + " " + CALLER_FIRST if kind == "DORINFO" else CALLER_NAME


# --- the line: a pty, as the BBS's io: stdio gives it ---------------------

def launch(cmd, args, cwd):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.login_tty(slave)
            os.chdir(cwd)
            os.execve(cmd, [cmd] + args, {})
        finally:
            os._exit(127)
    os.close(slave)
    return pid, master


class Caller(Reader):
    """The caller's end of the pty and the caller's terminal."""

    def __init__(self, master):
        super().__init__(master)
        self.master = master
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.Stream(self.screen)
        self.dumps = 0
        self.status = None

    def take(self, data):
        self.received += data
        # The BBS turns the door's code page 437 into the caller's characters.
        self.stream.feed(data.decode("cp437"))

    def settle(self, quiet=SETTLE, most=5.0):
        deadline = time.monotonic() + most
        while time.monotonic() < deadline and self.read_once(quiet):
            pass

    def mark(self):
        return len(self.received)

    def wait_for(self, pattern, since, timeout=PROMPT_WAIT):
        """The first match of a bytes pattern in what came after `since`."""
        return self.wait_until(lambda: re.search(pattern, bytes(self.received[since:]), re.S),
                               timeout)

    def expect(self, pattern, since, what):
        found = self.wait_for(pattern, since)
        if not found:
            fail("%s never came; the screen:\n%s" % (what, self.dump()))
            raise Abort()
        self.settle()
        return found

    def send(self, data):
        os.write(self.master, data)

    def rows(self):
        return self.screen.display

    def row_with(self, text):
        """The lowest row that shows `text`: the newest, should old rows stay."""
        return next((r for r in reversed(self.rows()) if text in r), None)

    def dump(self):
        """The screen, for the first few failures of a call only."""
        self.dumps += 1
        if self.dumps > 3:
            return "    (screen shown above)"
        return "\n".join("    |" + r.rstrip() for r in self.rows())


# --- the help pages -------------------------------------------------------

def help_row(line, bbs_name, name):
    """A help file line as the caller sees it: codes gone, centred, 80 wide."""
    centre = "@CENTER@" in line
    line = line.replace("@CENTER@", "").replace("@BBSNAME@", bbs_name).replace("@NAME@", name)
    visible = re.sub(r"@X[0-9A-Fa-f]{2}", "", line)
    pad = (COLUMNS - len(visible) + 1) // 2
    if centre and pad >= 2 and pad + len(visible) <= COLUMNS:
        visible = " " * pad + visible
    return visible[:COLUMNS]


def expected_page(help_lines, top, bbs_name, name):
    rows = [help_row(help_lines[n - 1], bbs_name, name) if n <= len(help_lines) else ""
            for n in range(top, top + PAGE_LINES)]
    last = min(top + PAGE_LINES - 1, len(help_lines))
    return rows, "Line %d of %d" % (last, len(help_lines))


STATUS = re.compile(r"^(Q=Quit  1=End  | {15})2=Down  3=PgDn  7=Home  8=Up  9=PgUp +(Line \d+ of \d+)$")
PAGE_DRAWN = rb"(?:\x1b\[2J|\x0c).*?(Line \d+ of \d+)"


def check_page(caller, help_lines, top, bbs_name, name, how):
    """Rows 1-23 are the page's lines from column 1, row 24 its status line."""
    rows, where = expected_page(help_lines, top, bbs_name, name)
    shown = caller.rows()
    wrong = [(i + 1, want, shown[i].rstrip())
             for i, want in enumerate(rows) if shown[i].rstrip() != want.rstrip()]
    status = STATUS.match(shown[PAGE_LINES].rstrip())
    if not status or status.group(2) != where:
        wrong.append((PAGE_LINES + 1, "<status line> ... " + where, shown[PAGE_LINES].rstrip()))
    if wrong:
        lines = "\n".join("    row %d: want %r\n            got  %r" % w for w in wrong[:4])
        fail("%s: the page from help line %d is not drawn from row 1, column 1 "
             "(%d rows differ):\n%s\n  the screen:\n%s"
             % (how, top, len(wrong), lines, caller.dump()))


# Keys the pager takes, in order, and the help line at the top after each.
# The sample's help has 36 lines: a page down from line 1 is line 24, the
# last page (End) starts at line 14. The cursor keys come first, while the
# end of the help is still unseen and a lone ESC cannot leave.
PAGER_KEYS = [
    (b"\x1b[B", 2, "Down (ESC [ B)"),
    (b"\x1b[A", 1, "Up (ESC [ A)"),
    (b"\x1b[6~", 24, "PgDn (ESC [ 6 ~)"),
    (b"\x1b[5~", 1, "PgUp (ESC [ 5 ~)"),
    (b"\x1b[F", 14, "End (ESC [ F)"),
    (b"\x1b[H", 1, "Home (ESC [ H)"),
    (b"\x1b[4~", 14, "End (ESC [ 4 ~)"),
    (b"\x1b[1~", 1, "Home (ESC [ 1 ~)"),
    (b"\x1bOB", 2, "Down (ESC O B)"),
    (b"\x1bOA", 1, "Up (ESC O A)"),
    (b"2", 2, "2"),
    (b"8", 1, "8"),
    (b"3", 24, "3"),
    (b"9", 1, "9"),
    (b"1", 14, "1"),
    (b"7", 1, "7"),
]


def page_through_help(caller, help_lines, bbs_name, name, kind):
    since = caller.mark()
    caller.send(b"Y\r")
    caller.expect(PAGE_DRAWN, since, kind + ": the first help page")
    check_page(caller, help_lines, 1, bbs_name, name, kind + ", first page")
    for key, top, label in PAGER_KEYS:
        since = caller.mark()
        caller.send(key)
        drawn = caller.wait_for(PAGE_DRAWN, since, PAGE_WAIT)
        caller.settle()
        # Again once the page is complete: the status line may have come in parts.
        drawn = drawn and re.search(PAGE_DRAWN, bytes(caller.received[since:]), re.S)
        if not drawn:
            fail("%s: %s in the help pager did not page (to line %d); the screen:\n%s"
                 % (kind, label, top, caller.dump()))
            continue
        where = expected_page(help_lines, top, bbs_name, name)[1]
        if drawn.group(1).decode() != where:
            fail("%s: %s in the help pager drew the page ending at %s, not %s"
                 % (kind, label, drawn.group(1).decode(), where))
        check_page(caller, help_lines, top, bbs_name, name, "%s, after %s" % (kind, label))
    # A lone ESC leaves once the end has been seen, after the escape delay.
    since = caller.mark()
    caller.send(b"\x1b")
    caller.expect(rb"Replace which letter: ", since, kind + ": the game after ESC in the pager")


# --- the game's prompts ---------------------------------------------------

MOVE_PROMPT = "Replace which letter: "


def typed_at_move_prompt(caller):
    row = caller.row_with(MOVE_PROMPT)
    return None if row is None else row.split(MOVE_PROMPT, 1)[1].rstrip()


def moves_left(caller):
    row = caller.row_with("Moves left:")
    found = row and re.search(r"Moves left: *(\d+)", row)
    return int(found.group(1)) if found else None


def check_cursor_keys_at_prompt(caller, kind):
    """Cursor keys at the move prompt type nothing and make no move."""
    before = moves_left(caller)
    for key in (b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1bOA", b"\x1b[5~", b"\x1b[H"):
        caller.send(key)
        time.sleep(0.05)
    time.sleep(ESCAPE_DELAY_PASSED)
    caller.settle()
    typed = typed_at_move_prompt(caller)
    if typed != "":
        fail("%s: cursor keys at %r typed %r; the screen:\n%s"
             % (kind, MOVE_PROMPT, typed, caller.dump()))
    since = caller.mark()
    caller.send(b"\r")
    found = caller.expect(rb"Replace which letter: |with which letter: ", since,
                          kind + ": the answer to Enter after the cursor keys")
    if found.group(0) != b"Replace which letter: ":
        fail("%s: Up at the move prompt was taken as a letter to replace" % kind)
        since = caller.mark()
        caller.send(b"\r")
        caller.expect(rb"Replace which letter: ", since, kind + ": the turn screen again")
    if moves_left(caller) != before:
        fail("%s: cursor keys at the move prompt made a move: moves left %s, then %s"
             % (kind, before, moves_left(caller)))


def check_erase(caller, kind, erase, label):
    """R, the erase key, T at the move prompt leave T; Enter asks for its pair."""
    caller.send(b"R")
    deadline = time.monotonic() + PROMPT_WAIT
    while typed_at_move_prompt(caller) != "R" and time.monotonic() < deadline:
        caller.read_once(0.1)
    caller.send(erase)
    time.sleep(0.3)
    caller.send(b"T")
    time.sleep(0.3)
    caller.settle()
    typed = typed_at_move_prompt(caller)
    if typed != "T":
        fail("%s: R, %s, T at %r shows %r, not 'T'" % (kind, label, MOVE_PROMPT, typed))
    since = caller.mark()
    caller.send(b"\r")
    caller.expect(rb"with which letter: ", since, kind + ": the second prompt")
    since = caller.mark()
    caller.send(b"\r")  # an empty answer costs nothing and redraws the turn
    caller.expect(rb"Replace which letter: ", since, kind + ": the turn screen after Enter")


SGR = re.compile(rb"\x1b\[([0-9;]*)m")


def check_colour(caller, kind):
    colours = {int(p) for params in SGR.findall(bytes(caller.received))
               for p in params.split(b";") if p.isdigit()}
    if not colours & set(range(30, 38)):
        fail("%s: the caller got no colour: no SGR foreground in the stream" % kind)
    title = next((y for y, r in enumerate(caller.rows()) if "Q U I R D E L" in r), None)
    if title is None or all(cell.fg == "default" for cell in caller.screen.buffer[title].values()):
        fail("%s: the title on the caller's screen is not in colour" % kind)


def check_clears_home(caller, kind):
    stream = bytes(caller.received)
    clears = [m.end() for m in re.finditer(rb"\x1b\[2J", stream)]
    bare = [at for at in clears if not re.match(rb"\x1b\[(?:1;1)?H", stream[at:])]
    if not clears:
        fail("%s: the stream holds no ANSI clear (ESC[2J) at all" % kind)
    elif bare:
        fail("%s: %d of %d clears (ESC[2J) are not followed by a cursor home (ESC[H)"
             % (kind, len(bare), len(clears)))


def quit_door(caller, pid, kind):
    since = caller.mark()
    caller.send(b"!\r")
    caller.expect(rb"Do you want to quit", since, kind + ": the question whether to quit")
    caller.send(b"Y\r")
    status = wait_exit(caller, pid, PROMPT_WAIT)
    if status is None:
        fail("%s: the door did not end after quitting" % kind)
    elif not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        fail("%s: the door ended with status %#x, not exit code 0" % (kind, status))
    if not re.search(rb"Returning you to", bytes(caller.received[since:])):
        fail("%s: no closing screen" % kind)


def wait_exit(caller, pid, timeout):
    """The door's wait status once it has ended, or None after `timeout`."""
    if caller.status is not None:
        return caller.status
    deadline = time.monotonic() + timeout
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            caller.settle()
            caller.status = status
            return status
        if time.monotonic() >= deadline:
            return None
        caller.read_once(0.1)


# --- one call -------------------------------------------------------------

def play_call(entry, door_dir, drop_root, help_lines, bbs_name, node=1):
    kind, cmd, args = entry
    name, lines = drop_file(kind, node)
    node_dir = os.path.join(drop_root, "node%d" % node)
    os.makedirs(node_dir, exist_ok=True)
    drop_path = os.path.join(node_dir, name)
    write_crlf(drop_path, lines)
    words = [a.replace("{node}", str(node)).replace("{dropFilePath}", drop_path) for a in args]
    cmd = cmd.replace(GUIDE_DOOR_DIR, door_dir)
    print("%s: %s %s" % (kind, cmd, " ".join(words)), flush=True)
    pid, master = launch(cmd, words, os.path.dirname(cmd))
    caller = Caller(master)
    try:
        caller.expect(rb"Do you want instructions", 0, kind + ": the opening screen's question")
        page_through_help(caller, help_lines, bbs_name, caller_name(kind), kind)
        check_colour(caller, kind)
        check_cursor_keys_at_prompt(caller, kind)
        check_erase(caller, kind, b"\x7f", "DEL")
        check_erase(caller, kind, b"\x08", "Ctrl-H")
        quit_door(caller, pid, kind)
        check_clears_home(caller, kind)
    except Abort:
        pass
    finally:
        if wait_exit(caller, pid, 0.1) is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)
        os.remove(drop_path)  # as the BBS does when the door ends


def main():
    door, sample, guide = sys.argv[1:4]
    wrapper, config, entries = guide_launch(guide)
    kinds = sorted(k for k, _, _ in entries)
    if kinds != ["DOOR", "DOOR32", "DORINFO"]:
        fail("the guide's ENiGMA 1/2 entries are %s, not DOOR32, DOOR and DORINFO" % kinds)
    work, door_dir = install(sample, os.path.abspath(door), wrapper, config)
    try:
        help_text = open(os.path.join(door_dir, "QUIRDEL.HLP"), "rb").read().decode("cp437")
        help_lines = help_text.replace("\r\n", "\n").rstrip("\n").split("\n")
        bbs_name = config.split("\n")[1]
        for entry in sorted(entries, key=lambda e: ["DOOR32", "DOOR", "DORINFO"].index(e[0])):
            play_call(entry, door_dir, os.path.join(work, "drop"), help_lines, bbs_name)
    finally:
        shutil.rmtree(work)
    finish()


main()
