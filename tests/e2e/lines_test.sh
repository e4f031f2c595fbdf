#!/usr/bin/env bash
# The door on its real lines, with a test caller at the other end: standard
# I/O through pipes, a serial port that is one end of a pty pair, and a
# loopback socket handed down through DOOR32.SYS with Debian's telnet client
# as the caller. Every call must end promptly with exit code 0 and leave no
# process behind. (bench/run measures a waiting door's CPU and wake-ups.)
# Usage: lines_test.sh QUIRDEL_BINARY DOOR_PROBE SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check_in_copy "$1" "$3"
probe=$2
source "$here/tmux_lib.sh"
cd "$work"
export LIB="$work"

value() { sed -n "s/^$2=//p" "$1" | tail -1; }

expect_value() {  # LOG KEY EXPECTED WHAT
  local got
  got=$(value "$1" "$2")
  if [ "$got" != "$3" ]; then
    echo "FAIL: $4: $2 is '$got', not '$3'"
    sed 's/^/    | /' "$1"
    failures=$((failures + 1))
  fi
}

expect_quick_exit() {  # LOG WHAT
  expect_value "$1" exit 0 "$2"
  local after
  after=$(value "$1" exit_after_ms)
  if ! awk -v t="${after:-99999}" 'BEGIN { exit !(t < 1000) }'; then
    echo "FAIL: $2: the door took ${after:-forever} ms to leave"
    failures=$((failures + 1))
  fi
  # Its CPU from the event to its end: some. (Not bounded by the time it
  # took: a sanitised build's leak check runs beside its exit.)
  local cpu
  cpu=$(value "$1" exit_cpu_us)
  if ! awk -v c="${cpu:--1}" 'BEGIN { exit !(c > 0) }'; then
    echo "FAIL: $2: the door's CPU on its way out is '${cpu}' us, in ${after} ms"
    failures=$((failures + 1))
  fi
}

# The doors of this test: the door's program running in this test's own
# installation. Other tests run doors of the same build at the same time.
our_doors() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$work" ] &&
      [ "$(readlink "$proc/exe" 2>/dev/null)" = "$(readlink -f "$door")" ] &&
      ps -o pid=,args= -p "${proc#/proc/}"
  done
}

# Standard I/O: end of file, SIGHUP and SIGTERM each end the call. However
# the door ends, even killed with SIGKILL, the open file descriptions it
# shares with the BBS were never made non-blocking.
for end in close hup term kill; do
  "$probe" exit --line stdio --play --event "$end" --log "stdio-$end.log" -- "$door" QUIRDEL.CFG
  expect_value "stdio-$end.log" saw "game screen" "stdio, $end"
  expect_value "stdio-$end.log" flags_during blocking "stdio, $end, while the door runs"
  expect_value "stdio-$end.log" flags_after blocking "stdio, $end, after the door"
  if [ "$end" = term ]; then
    expect_value "stdio-term.log" closing_screen yes "stdio, SIGTERM"
    expect_value "stdio-term.log" exit 0 "stdio, SIGTERM"
  elif [ "$end" = kill ]; then
    expect_value "stdio-kill.log" exit signal "stdio, SIGKILL"
  else
    expect_quick_exit "stdio-$end.log" "stdio, $end"
  fi
done

# SIGTERM or SIGHUP during start-up, while the door's first text finds a
# line that takes nothing: the door stops waiting for the line and ends
# (SIGTERM through its closing screen, whose pauses take 3 s) instead of
# waiting out the stall limit at every send.
for end in term hup; do
  "$probe" exit --line stdio --stuck --event "$end" --log "stdio-stuck-$end.log" \
    -- "$door" QUIRDEL.CFG
  expect_value "stdio-stuck-$end.log" exit 0 "stdio, SIG$end at start-up on a stuck line"
  after=$(value "stdio-stuck-$end.log" exit_after_ms)
  awk -v t="${after:-99999}" 'BEGIN { exit !(t < 8000) }' ||
    fail "stdio, SIG$end at start-up on a stuck line: the door took ${after:-forever} ms to leave"
done

# A serial port: the door opens the pty named by PORTDEVICE; its own screen
# is a tmux window. Closing the caller's end is a lost carrier. The probe
# writes the DOOR.SYS of a caller on COM1.
session=serial
tmux -L "$socket" new-session -d -s serial -x 80 -y 25 \
  "cd '$work' && LIB='$work' '$probe' exit --line pty --play --event close --log serial.log -- '$door' QUIRDEL.CFG; sleep 60"
for _ in $(seq 1 200); do grep -q '^exit=' serial.log 2>/dev/null && break; sleep 0.1; done
expect_value serial.log saw "game screen" "serial"
expect_quick_exit serial.log "serial"
wait_for 'Carrier Lost!'

# A telnet caller on a loopback socket handed down through DOOR32.SYS.
printf 'DOOR32.SYS\r\nThe Quirdel Sample BBS\r\nSam Sysop\r\n\r\n\r\n' > SOCKET.CFG
tmux -L "$socket" new-session -d -s bbs -x 80 -y 25 \
  "cd '$work' && LIB='$work' '$probe' listen --port-file port --log socket.log -- '$door' SOCKET.CFG; sleep 60"
for _ in $(seq 1 100); do [ -s port ] && break; sleep 0.1; done
session=caller
tmux -L "$socket" new-session -d -s caller -x 80 -y 25 "telnet 127.0.0.1 $(cat port); sleep 60"
wait_for 'Do you want instructions' && keys n Enter
wait_for 'Replace which letter:'
# Negotiation never shows: the title row is exactly the title.
screen | sed -n 1p | grep -Eq '^ {34}Q U I R D E L *$' ||
  fail "the caller's first row: $(screen | sed -n 1p | od -c | head -3)"
cipher=$(screen | sed -n 10p | grep -o '[A-Z]' | head -1)
keys "$cipher" Enter
wait_for 'with which letter:' && keys E Enter
wait_for 'Nice going|You missed'
wait_for 'Moves left: 24'
# The caller hangs up: telnet's escape, then quit.
keys C-]
sleep 0.3
keys quit Enter
for _ in $(seq 1 10); do grep -q '^exit=' socket.log 2>/dev/null && break; sleep 0.1; done
expect_value socket.log exit 0 "socket, within a second of the caller leaving"
door_pid=$(value socket.log door_pid)
if [ -z "$(value socket.log exit)" ] && [ -n "$door_pid" ] && kill -0 "$door_pid" 2>/dev/null; then
  echo "FAIL: the door is still running after the telnet caller left"
  failures=$((failures + 1))
fi

# Nothing of any call is left running.
sleep 0.5
left=$(our_doors)
if [ -n "$left" ]; then
  echo "FAIL: a door process was left behind: $left"
  failures=$((failures + 1))
fi
finish
