#!/usr/bin/env python3
"""The door as WWIV 5.9 on Linux starts it from its chains, played by a
caller who hangs up.

The wrapper script, the door configuration files and the chains are taken
from the WWIV section of docs/SYSOP.md, so the guide's lines are the ones
tested. A loopback listening socket stands for wwivd: the caller connects
to it, and every door inherits the listener as well as (for the chains of
exec mode Normal) the caller's accepted socket. The drop files go into
e/1/temp/ in lower case, as WWIV writes them: DOOR32.SYS with comm type 0,
the caller's socket on line 2 and the time in seconds on line 9. A chain of
exec mode STDIO runs the door on pipes, the caller on their other ends (WWIV
does telnet itself there). Each chain: `quirdel --check` with the chain's
words shows the line and the time the door takes; the door is started
through the wrapper, the caller answers the first question and makes a
move, then hangs up, and the door must end at once with exit code 0. The
DOOR32.SYS chain is also started with a line 2 that is no connected socket
(the listener, a pipe, a closed descriptor): a local session, which sends
the caller nothing and keeps running until the BBS ends it.

Usage: wwiv_test.py QUIRDEL_BINARY SAMPLE_DIR SYSOP_MD
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from bbs_lib import PROMPT_WAIT, Reader, code_blocks, fail, finish, guide_section, write_crlf

GUIDE_DOOR_DIR = "/srv/bbs/doors/quirdel"
GUIDE_DOOR = "/usr/games/quirdel"
GUIDE_BBS_DIR = "/srv/bbs/wwiv"
NODE = 1
CALLER = "Quinn Tester"
SECONDS_LEFT = 480      # 8 minutes, as WWIV writes them
HANG_UP_LIMIT = 1.0     # "at once", as the other line tests bound it
QUIET_WAIT = 2.0        # a local session sends the caller nothing in this time
END_WAIT = 15.0         # SIGTERM runs the closing screen, whose pauses take 3 s
# Far above what the door opens itself, so that no file of its own takes it.
CLOSED_HANDLE = 200

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SUPPRESS_GO_AHEAD = 1, 3

# --- the guide ----------------------------------------------------------

def guide_launch(guide_path):
    """The wrapper, the configuration files {name: lines} and the chains."""
    section = guide_section(open(guide_path, encoding="utf-8").read(), "### WWIV\n")
    blocks = code_blocks(section)
    wrapper = next(b for b in blocks if re.match(r"#!/bin/sh\n# \S+\.sh NODE CONFIG", b))
    first_lines = dict(re.findall(r"^\| `(WWIV\w*\.CFG)` \| `([^`]+)` \|$", section, re.M))
    config = next(b for b in blocks if b.split("\n")[0] in first_lines.values())
    rest = config.rstrip("\n").split("\n")[1:] + ["", ""]
    configs = {name: [line1] + rest for name, line1 in first_lines.items()}
    chains = []
    for block in blocks:
        command = re.search(r"^B\) Filename +: (.+)$", block, re.M)
        mode = re.search(r"^F\) Exec Mode +: (\w+)$", block, re.M)
        if command and mode:
            chains.append((command.group(1).split(), mode.group(1)))
    return wrapper, configs, chains


def install(sample, door, wrapper, configs):
    work = tempfile.mkdtemp(prefix="quirdel-wwiv-")
    door_dir = os.path.join(work, "door")
    bbs_dir = os.path.join(work, "bbs")
    shutil.copytree(sample, door_dir)
    script_path = os.path.join(door_dir, wrapper.split("\n")[1].split()[1])
    with open(script_path, "w") as f:
        f.write(wrapper.replace(GUIDE_DOOR_DIR, door_dir).replace(GUIDE_DOOR, door))
    os.chmod(script_path, 0o755)
    for name, lines in configs.items():
        lines = [lines[0].replace(GUIDE_BBS_DIR, bbs_dir)] + lines[1:]
        write_crlf(os.path.join(door_dir, name), lines)
    temp = os.path.join(bbs_dir, "e", str(NODE), "temp")
    os.makedirs(temp)
    return work, door_dir, temp


# --- the drop files, as WWIV 5.9 on Linux writes them ---------------------

def write_drop_files(temp, handle):
    door32 = ["0", str(handle), "38400", "WWIV 5.9", "1", CALLER, CALLER, "10",
              str(SECONDS_LEFT), "1", str(NODE)]
    chain = ["1", CALLER.upper(), CALLER, "", "30", "M", "0", "12/24/26", "80", "25", "10",
             "0", "0", "1", "1", str(SECONDS_LEFT), "gfiles/", "data/", "261224.log",
             "38400", "1", "The Tarnvel BBS", "Sam Sysop", "0", "0", "0", "0", "0", "0", "0",
             "8N1"]
    door = ["COM1:", "38400", "8", str(NODE), "38400", "Y", "N", "Y", "Y", CALLER,
            "Springfield", "000-000-0000", "000-000-0000", "", "10", "3", "12-24-2026",
            str(SECONDS_LEFT), str(SECONDS_LEFT // 60), "GR", "25", "N", "", "",
            "12-31-2099", "1", "Z", "0", "0", "0", "999999", "01-01-1970", "", "",
            "Sam Sysop", CALLER, "none", "Y", "N", "Y", "7", "0", "12-24-2026", "03:00",
            "03:00", "32768", "0", "0", "0", "", "0", "0"]
    for name, lines in (("door32.sys", door32), ("chain.txt", chain), ("door.sys", door)):
        write_crlf(os.path.join(temp, name), lines)


# --- the caller -------------------------------------------------------------

class Caller(Reader):
    """The caller's end: a telnet client on a socket, or plain pipes."""

    def __init__(self, read_fd, write_fd, telnet):
        super().__init__(read_fd)
        self.write_fd, self.telnet = write_fd, telnet
        self.negotiations = []
        self.state = "data"
        self.command = 0

    def take(self, data):
        answers = bytearray()
        for byte in data:
            if not self.telnet:
                self.received.append(byte)
            elif self.state == "data":
                if byte == IAC:
                    self.state = "iac"
                else:
                    self.received.append(byte)
            elif self.state == "iac":
                if byte in (WILL, WONT, DO, DONT):
                    self.command, self.state = byte, "option"
                elif byte == SB:
                    self.state = "sb"
                else:
                    if byte == IAC:
                        self.received.append(IAC)
                    self.state = "data"
            elif self.state == "option":
                self.negotiations.append((self.command, byte))
                if self.command == WILL:
                    answers += bytes([IAC, DO if byte in (ECHO, SUPPRESS_GO_AHEAD) else DONT, byte])
                elif self.command == DO:
                    answers += bytes([IAC, WILL if byte == SUPPRESS_GO_AHEAD else WONT, byte])
                self.state = "data"
            elif self.state == "sb":
                self.state = "sbiac" if byte == IAC else "sb"
            else:
                self.state = "data" if byte == SE else "sb"
        if answers:
            os.write(self.write_fd, bytes(answers))

    def wait_for(self, text, since, timeout=PROMPT_WAIT):
        return self.wait_until(lambda: text in self.received[since:], timeout)

    def send(self, text):
        time.sleep(0.15)  # as a person types: keys before the prompt are thrown away
        os.write(self.write_fd, text + (b"\r\n" if self.telnet else b"\r"))


# --- one chain --------------------------------------------------------------

def chain_words(command, door_dir, handle):
    words = [w.replace("%N", str(NODE)).replace("%H", str(handle)) for w in command]
    return [words[0].replace(GUIDE_DOOR_DIR, door_dir)] + words[1:]


def door_env():
    return {"PATH": "/usr/bin:/bin"}


def check_output(door, door_dir, words, fds):
    """What --check says for the chain's words, as key=value pairs."""
    env = dict(door_env(), LIB=door_dir, NODE=str(NODE))
    done = subprocess.run([door, "--check"] + words, cwd=door_dir, env=env, pass_fds=fds,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    return dict(line.split("=", 1) for line in done.stdout.decode("cp437").splitlines()
                if "=" in line)


def expect_check(values, key, want, what):
    if values.get(key) != want:
        fail("%s: --check says %s=%r, not %r" % (what, key, values.get(key), want))


def wait_exit(process, timeout):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def end_door(process):
    if process.poll() is None:
        process.kill()
        process.wait()


def stderr_text(path):
    with open(path, "rb") as f:
        return f.read().decode("cp437", "replace").strip()


def wwivd_sockets():
    """The listener wwivd stands on, the caller's socket and its accepted end."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    caller_socket = socket.create_connection(listener.getsockname())
    bbs_end, _ = listener.accept()
    return listener, caller_socket, bbs_end


def start_door(words, inherited, errors, stdio=False):
    """The door as WWIV starts a chain, its standard error into `errors`."""
    with open(errors, "wb") as error_file:
        return subprocess.Popen(words, cwd=os.path.dirname(words[0]), env=door_env(),
                                pass_fds=inherited, stderr=error_file,
                                stdin=subprocess.PIPE if stdio else subprocess.DEVNULL,
                                stdout=subprocess.PIPE if stdio else subprocess.DEVNULL)


def play_chain(door, door_dir, temp, chain, work):
    command, mode = chain
    stdio = mode == "STDIO"
    what = "%s (exec mode %s)" % (" ".join(command[2:]), mode)
    listener, caller_socket, bbs_end = wwivd_sockets()
    write_drop_files(temp, bbs_end.fileno())
    words = chain_words(command, door_dir, bbs_end.fileno())
    inherited = (listener.fileno(),) if stdio else (listener.fileno(), bbs_end.fileno())
    print("%s: %s" % (what, " ".join(words)), flush=True)

    values = check_output(door, door_dir, words[2:], inherited)
    d32 = any("D32" in w for w in words)
    expect_check(values, "secondsAllowed", str(SECONDS_LEFT * 60 if d32 else SECONDS_LEFT), what)
    expect_check(values, "callerLine", "stdio" if stdio else "socket", what)
    if not stdio:
        expect_check(values, "socketHandle", str(bbs_end.fileno()), what)
    if d32 and "caller is on it" not in values.get("callerLineNote", ""):
        fail("%s: --check's callerLineNote is %r" % (what, values.get("callerLineNote")))

    errors = os.path.join(work, "stderr.txt")
    process = start_door(words, inherited, errors, stdio)
    bbs_end.close()  # the door holds its own copy
    if stdio:
        caller = Caller(process.stdout.fileno(), process.stdin.fileno(), telnet=False)
    else:
        caller = Caller(caller_socket.fileno(), caller_socket.fileno(), telnet=True)
    try:
        steps = [(b"Do you want instructions", b"n"), (b"Replace which letter:", b"A"),
                 (b"with which letter:", b"B"), (b"Replace which letter:", None)]
        since = 0
        for prompt, answer in steps:
            if not caller.wait_for(prompt, since):
                fail("%s: %r never came; the door said on standard error: %r; the caller got:\n%r"
                     % (what, prompt.decode(), stderr_text(errors), bytes(caller.received[-600:])))
                return
            since = caller.received.index(prompt, since) + len(prompt)
            if answer is not None:
                caller.send(answer)
        if not stdio and not any(c == WILL for c, _ in caller.negotiations):
            fail("%s: the door spoke no telnet on the socket" % what)
        if process.poll() is not None:
            fail("%s: the door ended (%s) before the caller hung up" % (what, process.returncode))
            return
        # The caller hangs up.
        hung_up = time.monotonic()
        if stdio:
            process.stdin.close()
            process.stdout.close()
        else:
            caller_socket.close()
        status = wait_exit(process, PROMPT_WAIT)
        took = time.monotonic() - hung_up
        if status is None:
            fail("%s: the door did not end after the caller hung up" % what)
        elif status != 0:
            fail("%s: the door ended with %s, not exit code 0" % (what, status))
        elif took >= HANG_UP_LIMIT:
            fail("%s: the door took %.2f s to end after the hang-up" % (what, took))
        else:
            print("%s: played, hung up, the door ended in %.3f s" % (what, took), flush=True)
    finally:
        end_door(process)
        for end in (caller_socket, listener):
            end.close()


def local_chain(door, door_dir, temp, chain, work, kind):
    """DOOR32.SYS comm type 0 whose line 2 is no connected socket: local."""
    command, _ = chain
    what = "%s with line 2 %s" % (" ".join(command[2:]), kind)
    listener, caller_socket, bbs_end = wwivd_sockets()
    pipe_read, pipe_write = os.pipe()
    handle = {"a listening socket": listener.fileno(), "a pipe": pipe_read,
              "a closed descriptor": CLOSED_HANDLE}[kind]
    write_drop_files(temp, handle)
    words = chain_words(command, door_dir, handle)
    # The caller's socket is inherited all the same, named nowhere.
    inherited = (listener.fileno(), bbs_end.fileno(), pipe_read)

    values = check_output(door, door_dir, words[2:], inherited)
    expect_check(values, "callerLine", "serial", what)
    expect_check(values, "comPort", "0", what)
    if "local session" not in values.get("callerLineNote", ""):
        fail("%s: --check's callerLineNote is %r" % (what, values.get("callerLineNote")))

    errors = os.path.join(work, "stderr.txt")
    process = start_door(words, inherited, errors)
    caller = Caller(caller_socket.fileno(), caller_socket.fileno(), telnet=True)
    try:
        deadline = time.monotonic() + QUIET_WAIT
        while time.monotonic() < deadline:
            caller.read_once(deadline - time.monotonic())
        if caller.received or caller.negotiations:
            fail("%s: a local session sent the caller %r" % (what, bytes(caller.received[:200])))
        if process.poll() is not None:
            fail("%s: the door ended by itself (%s); standard error: %r"
                 % (what, process.returncode, stderr_text(errors)))
            return
        process.send_signal(signal.SIGTERM)
        status = wait_exit(process, END_WAIT)
        if status != 0:
            fail("%s: SIGTERM ended the local session with %s, not exit code 0" % (what, status))
        else:
            print("%s: a local session, ended by SIGTERM" % what, flush=True)
    finally:
        end_door(process)
        for end in (caller_socket, bbs_end, listener):
            end.close()
        os.close(pipe_read)
        os.close(pipe_write)


def main():
    door, sample, guide = sys.argv[1:4]
    door = os.path.abspath(door)
    wrapper, configs, chains = guide_launch(guide)
    if sorted(configs) != ["WWIVCHN.CFG", "WWIVD32.CFG", "WWIVDOOR.CFG"]:
        fail("the guide's WWIV configuration files are %s" % sorted(configs))
    if len(chains) != 4:
        fail("the guide's WWIV section has %d chains, not 4" % len(chains))
    work, door_dir, temp = install(sample, door, wrapper, configs)
    try:
        for chain in chains:
            play_chain(door, door_dir, temp, chain, work)
        door32 = next((c for c in chains if any("D32" in w for w in c[0])), None)
        if door32 is None:
            fail("the guide's WWIV section has no DOOR32.SYS chain")
        else:
            for kind in ("a listening socket", "a pipe", "a closed descriptor"):
                local_chain(door, door_dir, temp, door32, work, kind)
    finally:
        shutil.rmtree(work)
    finish()


main()
