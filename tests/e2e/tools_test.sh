#!/usr/bin/env bash
# The sysop's tools as the real program runs them: what goes to standard
# output and what to standard error, the exit codes, and the files written.
# Usage: tools_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check "$1" "$2"
cd "$work"

# Runs the program; leaves its exit code in rc, its output in out.txt and
# its errors in err.txt.
run() {
  "$door" "$@" >out.txt 2>err.txt
  rc=$?
}

run --version
expect_output "--version" "Quirdel v2.5
Copyright (c) 2026 the Quirdel developers
Free software under the MIT licence; it comes with NO WARRANTY.
rc=0 errors=" "$(cat out.txt)
rc=$rc errors=$(cat err.txt)"

run --help
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "--help: exit $rc, errors: $(cat err.txt)"
for mode in "quirdel CONFIG" "--check CONFIG" "--make-puzzles IN OUT" "--list-puzzles FILE" \
            "--new-score-file OUT" "--new-door DIR \[SAMPLE\]" "--help" "--version"; do
  grep -q -e "$mode" out.txt || fail "--help does not show $mode"
done

for wrong in "--no-such-tool" "--make-puzzles only-one" "--list-puzzles" \
             "--new-score-file a b" "--new-door" "--new-door a b c" "--version extra"; do
  # shellcheck disable=SC2086
  run $wrong
  [ "$rc" -eq 2 ] && [ ! -s out.txt ] && grep -q '^usage: ' err.txt ||
    fail "$wrong: exit $rc, output: $(cat out.txt), errors: $(cat err.txt)"
done

# Build and list: the sample's sayings, written with LF line ends, give back
# the sample's puzzle file byte for byte.
run --list-puzzles "$sample/QUIRDEL.DAT"
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "listing the sample: exit $rc, $(cat err.txt)"
sed -E 's/^ *[0-9]+  //' out.txt >sayings.txt
run --make-puzzles sayings.txt QUIRDEL.DAT
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "building from the listing: exit $rc, $(cat err.txt)"
cmp -s QUIRDEL.DAT "$sample/QUIRDEL.DAT" || fail "the rebuilt puzzle file differs from the sample"

printf 'A stitch in time saves nine.\r\n\r\nA STITCH IN TIME SAVES NINE.\r\n' >bad.txt
run --make-puzzles bad.txt BAD.DAT
expect_output "bad sayings: errors" "bad.txt:2: the line is empty; every line must hold a saying
bad.txt:3: the saying of line 1 again (capitals and small letters count as the same)
quirdel: 2 problems; BAD.DAT was not written" "$(cat err.txt)"
[ "$rc" -eq 1 ] && [ ! -s out.txt ] || fail "bad sayings: exit $rc, output: $(cat out.txt)"
[ -e BAD.DAT ] && fail "bad sayings: BAD.DAT was written"

head -c 200 "$sample/QUIRDEL.DAT" >SHORT.DAT
run --list-puzzles SHORT.DAT
[ "$rc" -eq 1 ] && [ "$(wc -l <out.txt)" -eq 2 ] && grep -q '^SHORT.DAT: record 3 ' err.txt ||
  fail "a last partial record: exit $rc, output: $(cat out.txt), errors: $(cat err.txt)"

# A fresh score file is the sample's, and it is never written over.
run --new-score-file QUIRDEL.SCR
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "new score file: exit $rc, $(cat err.txt)"
cmp -s QUIRDEL.SCR "$sample/QUIRDEL.SCR" || fail "the fresh score file differs from the sample"
printf 'my scores\r\n' >QUIRDEL.SCR
run --new-score-file QUIRDEL.SCR
[ "$rc" -eq 1 ] && [ ! -s out.txt ] && grep -q 'QUIRDEL.SCR already exists' err.txt ||
  fail "existing score file: exit $rc, output: $(cat out.txt), errors: $(cat err.txt)"
[ "$(cat QUIRDEL.SCR)" = $'my scores\r' ] || fail "the existing score file was changed"

# A door directory from the sample, at a path a shell must be given quoted.
# The build tree has no installed sample beside the program: without SAMPLE
# the tool says where it looked, and makes nothing.
run --new-door "door's place"
[ "$rc" -eq 1 ] && [ ! -s out.txt ] && grep -q 'name a sample installation' err.txt ||
  fail "--new-door without a sample: exit $rc, output: $(cat out.txt), errors: $(cat err.txt)"
[ -e "door's place" ] && fail "--new-door without a sample made the directory"
run --new-door "door's place" "$sample"
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "--new-door: exit $rc, $(cat err.txt)"
place="$work/door's place"
[ -x "$place/quirdel.sh" ] || fail "--new-door made no executable quirdel.sh"
grep -qxF "exec $door \"\$config\" \"\$@\"" "$place/quirdel.sh" ||
  fail "quirdel.sh does not start $door: $(cat "$place/quirdel.sh")"
# The launch script, with the door replaced by a stand-in that shows where
# and how it was started.
printf '#!/bin/sh\necho "$PWD|$LIB|$NODE|$*"\n' > stand-in
chmod +x stand-in
sed "s|^exec $door |exec $work/stand-in |" "$place/quirdel.sh" > "$place/try.sh"
for launch in "3|QUIRDEL.CFG" "3 STDIO|QUIRDEL.CFG STDIO" "7 DOOR32.CFG|DOOR32.CFG" \
              "2 door32.cfg STDIO NAME:X|door32.cfg STDIO NAME:X"; do
  words=${launch%%|*}
  # shellcheck disable=SC2086
  expect_output "quirdel.sh $words" "$place|$place|${words%% *}|${launch#*|}" \
    "$(sh "$place/try.sh" $words)"
done
rm "$place/try.sh"
# QUIRDEL.CFG finds node 3's drop file by %NODE%.
mkdir "$place/node3"
cp "$sample/DOOR.SYS" "$place/node3/"
expect_output "--check in the new door directory" "callerName=JOHN DOE
dropFileName=DOOR.SYS
libConfigPath=$place/BRONDEX.TXT" \
  "$(cd "$place" && NODE=3 LIB="$place" "$door" --check QUIRDEL.CFG |
     grep -E '^(callerName|dropFileName|libConfigPath)=')"

finish
