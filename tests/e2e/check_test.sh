#!/usr/bin/env bash
# `quirdel --check` on a copy of the sample installation prints the fields the
# door would use, and for a broken installation the message the door shows.
# Usage: check_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check_in_copy "$1" "$2"
cd "$work"

source "$here/sample_check.sh"
expected=$(expected_check "$work")
actual=$(LIB="$work" "$door" --check QUIRDEL.CFG | grep -v '^startSeconds=')
expect_output "sample installation" "$expected" "$actual"

actual=$(LIB="$work" "$door" --check quirdel.cfg NOCOLOR NAME:ann MIXEDCASE LOCAL | grep -E '^(callerName|colourChoice|ansiEnabled|readDropFile)=')
expect_output "keywords" "callerName=Ann
ansiEnabled=0
colourChoice=0
readDropFile=0" "$actual"

actual=$(env -u LIB "$door" --check QUIRDEL.CFG; echo "exit=$?")
expect_output "LIB missing" "Environment variable: LIB is missing!  Please see DOCS.
In AUTOEXEC.BAT add: SET LIB=<LOCATION OF BRONDEX.TXT>
exit=0" "$actual"

actual=$(LIB="$work" "$door" --check MISSING.CFG; echo "exit=$?")
expected_line=$(sed -n 24p BRONDEX.TXT | tr -d '\r' | sed 's/@OPTEXT@/MISSING.CFG/')
expect_output "configuration file missing" "$expected_line
exit=0" "$actual"

printf 'DOOR.SYS\r\nOnly two lines\r\n' > SHORT.CFG
actual=$(LIB="$work" "$door" --check SHORT.CFG)
case "$actual" in
  "Error 62 in Line 6"*"  $(sed -n 77p BRONDEX.TXT | tr -d '\r')") ;;
  *) fail "short configuration file: $actual" ;;
esac

finish
