#!/usr/bin/env bash
# A door the BBS starts with no terminal (standard input and output not a
# tty) that cannot start must say why somewhere: one line on standard error
# and its line in BRONDEX.ERR, and exit 0 as always. The cases a BBS package
# gets into: the drop file's path names %NODE% and the BBS's environment
# left NODE out; the door configuration file is not there; the BBS wrote
# COM1: and the port cannot be opened (a device that is not there, a
# directory). The 30-second limit only tells a hang from an ending.
# Usage: start_up_failures_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check "$1" "$2"

log_line='^BRONDEX Error %s in Line %s on [0-9][0-9]-[0-9][0-9]-[0-9]{4} at [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.\r$'

# Starts the door in a fresh copy of the sample with no terminal; the cases
# run side by side (each ends after its pauses, some seconds).
start_case() {  # NAME SETUP [DOOR WORDS...]
  local name=$1 setup=$2
  shift 2
  local dir="$work/$name"
  mkdir "$dir"
  cp -r "$sample"/. "$dir"/
  (cd "$dir" && eval "$setup")
  (cd "$dir" && env -u NODE LIB="$dir" ${PORTDEVICE:+PORTDEVICE="$PORTDEVICE"} \
    timeout -k 5 30 "$door" "$@" < /dev/null > "$dir/shown" 2> "$dir/errors"
   echo $? > "$dir/status") &
}

# Its standard error, its log and its exit status.
expect_failure() {  # NAME EXPECTED_STDERR ERROR LOCATION
  local name=$1 expected=$2 error=$3 location=$4
  local dir="$work/$name"
  local status
  status=$(cat "$dir/status")
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
  expect_output "$name: standard error" "$expected" "$(cat "$dir/errors")"
  local pattern
  # shellcheck disable=SC2059
  pattern=$(printf "$log_line" "$error" "$location")
  if [ "$(wc -l < "$dir/BRONDEX.ERR" 2>/dev/null)" != 1 ] ||
     ! grep -Eq "$pattern" "$dir/BRONDEX.ERR"; then
    fail "$name: BRONDEX.ERR is not one line for error $error in line $location:" \
      "$(cat -v "$dir/BRONDEX.ERR" 2>/dev/null)"
  fi
  if [ -s "$dir/shown" ]; then
    fail "$name: the caller's standard output got: $(head -c 200 "$dir/shown" | cat -v)"
  fi
}

# The BBS's environment replaced the door's and left NODE out.
start_case drop_file_without_node \
  'printf "node%%NODE%%/DOOR.SYS\r\nThe Quirdel Sample BBS\r\nSam Sysop\r\n\r\n\r\n" > QUIRDEL.CFG' \
  QUIRDEL.CFG
start_case no_door_configuration 'rm QUIRDEL.CFG' QUIRDEL.CFG
# COM1: on a machine whose port is not there, and STDIO left out. A
# directory cannot be opened as a tty either (as root, a chmod 000 device
# still could), nor is /dev/null one.
com1='sed -i "1s/.*/COM1:\r/;2s/.*/57600\r/" DOOR.SYS'
PORTDEVICE="$work/no-such-tty" start_case port_not_there "$com1" QUIRDEL.CFG
PORTDEVICE="$work" start_case port_a_directory "$com1" QUIRDEL.CFG
PORTDEVICE=/dev/null start_case port_no_tty "$com1" QUIRDEL.CFG
wait

expect_failure drop_file_without_node \
  "quirdel: missing or unreadable file NODE/DOOR.SYS (BRONDEX Error 53 in Line 60100)" 53 60100
expect_failure no_door_configuration \
  "quirdel: missing or unreadable file QUIRDEL.CFG (BRONDEX Error 53 in Line 60110)" 53 60110
expect_failure port_not_there \
  "quirdel: cannot open $work/no-such-tty (COM1): No such file or directory (BRONDEX Error 53 in Line 60100)" \
  53 60100
expect_failure port_a_directory \
  "quirdel: cannot open $work (COM1): Is a directory (BRONDEX Error 75 in Line 60100)" 75 60100
expect_failure port_no_tty \
  "quirdel: cannot open /dev/null (COM1): not a terminal (BRONDEX Error 68 in Line 60100)" 68 60100

finish
