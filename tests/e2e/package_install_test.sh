#!/usr/bin/env bash
# From the Debian package to a working door, as a sysop goes: `cpack` makes
# the package, lintian finds no error and no warning on it, `apt-get install`
# puts it into this machine, `quirdel --new-door` makes a door directory from
# the installed sample and `quirdel --check` reads it there; then the package
# is removed again, also when a check fails.
# Installing needs root (CI runs the tests as root); elsewhere that part is
# skipped with a message. Registered to run alone, so that no other test runs
# while /usr/games/quirdel is there.
# Usage: package_install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source=$2
version=$3
work=$(mktemp -d)
installed_here=0
cleanup() {
  if [ "$installed_here" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge quirdel > "$work/remove.log" 2>&1 ||
      { echo "FAIL: apt-get remove quirdel"; sed 's/^/    | /' "$work/remove.log"; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/checks.sh"

for program in cpack lintian dpkg-deb apt-get; do
  if ! command -v "$program" > /dev/null; then
    echo "FAIL: $program is missing (scripts/install-packages installs it)"
    exit 1
  fi
done

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1; then
  fail "cpack"
  sed 's/^/    | /' "$work/cpack.log"
  finish
fi
deb=$work/package/quirdel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "cpack made no $deb"; finish; }

# Debian's package checker: no error and no warning (information and
# pedantic tags may stay). It leaves a cache of the ELF files it read in its
# temporary directory, so it is given one inside the test's own.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian --pedantic "$deb" > "$work/lintian.log" 2>&1
lintian_status=$?
complaints=$(grep -E '^[EW]: ' "$work/lintian.log")
[ -z "$complaints" ] || fail "lintian reports errors or warnings:"$'\n'"$complaints"
# 0, or 2 when it only reports tags below the level that fails it.
case "$lintian_status" in
  0 | 2) ;;
  *) fail "lintian exit status $lintian_status"; sed 's/^/    | /' "$work/lintian.log" ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  if [ -n "${CI:-}" ]; then
    fail "CI must run this test as root, to install the package"
  else
    echo "SKIP: not root, so the package is not installed into this machine (CI runs this part)"
  fi
  finish
fi
if dpkg-query -W -f='${Status}' quirdel 2>/dev/null | grep -q ' installed$'; then
  fail "the package quirdel is installed on this machine already; the test leaves it alone"
  finish
fi

# Only dependencies that are missing would be downloaded; the build machine
# has them all, since the -dev packages pull them in. (apt-get's
# --no-download does not take a package file.)
installed_here=1
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" \
     > "$work/install.log" 2>&1; then
  fail "apt-get install $deb"
  sed 's/^/    | /' "$work/install.log"
  finish
fi
door=/usr/games/quirdel
[ -x "$door" ] || fail "$door is not installed"
dpkg -L quirdel | grep -qx /usr/share/doc/quirdel/copyright ||
  fail "the installed package has no /usr/share/doc/quirdel/copyright"

# The door directory from the installed sample, with nothing more said.
place=$work/bbs/doors/quirdel
"$door" --new-door "$place" > "$work/out.txt" 2> "$work/err.txt"
status=$?
expect_output "--new-door: exit status and errors" "0 " "$status $(cat "$work/err.txt")"
head -1 "$work/out.txt" | grep -qxF "quirdel: made the door directory $place" ||
  fail "--new-door said: $(cat "$work/out.txt")"
grep -qF "cd $place && LIB=$place $door --check QUIRDEL.CFG" "$work/out.txt" ||
  fail "--new-door does not say how to check the door: $(cat "$work/out.txt")"
expect_output "the door directory's files" \
  "BRONDEX.TXT DOOR32.CFG QUIRDEL.CFG QUIRDEL.DAT QUIRDEL.HLP QUIRDEL.SCR SYSOP.DOC quirdel.sh" \
  "$(cd "$place" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')"
for file in BRONDEX.TXT QUIRDEL.DAT QUIRDEL.HLP QUIRDEL.SCR SYSOP.DOC; do
  cmp -s "$place/$file" "/usr/share/quirdel/sample/$file" ||
    fail "$file of the door directory is not the installed sample's"
done
grep -qxF "exec $door \"\$config\" \"\$@\"" "$place/quirdel.sh" ||
  fail "quirdel.sh does not start $door: $(cat "$place/quirdel.sh")"

# --check there, as the next steps say: a local test, and node 3 with its
# drop file where QUIRDEL.CFG's %NODE% puts it.
actual=$(cd "$place" && LIB="$place" "$door" --check QUIRDEL.CFG LOCAL)
expect_output "--check QUIRDEL.CFG LOCAL" "bbsName=The Quirdel Sample BBS
readDropFile=0
doorConfigPath=QUIRDEL.CFG
libConfigPath=$place/BRONDEX.TXT" \
  "$(grep -E '^(readDropFile|doorConfigPath|libConfigPath|bbsName)=' <<< "$actual")"
mkdir "$place/node3"
cp /usr/share/quirdel/sample/DOOR.SYS "$place/node3/"
actual=$(cd "$place" && NODE=3 LIB="$place" "$door" --check QUIRDEL.CFG)
expect_output "--check QUIRDEL.CFG on node 3" "callerName=JOHN DOE
readDropFile=1
dropFileName=DOOR.SYS" \
  "$(grep -E '^(callerName|readDropFile|dropFileName)=' <<< "$actual")"

# A second time into the same directory: refused, nothing changed.
cp -r "$place" "$work/before"
"$door" --new-door "$place" > "$work/out.txt" 2> "$work/err.txt"
status=$?
[ "$status" -eq 1 ] && [ ! -s "$work/out.txt" ] && grep -q 'nothing was written' "$work/err.txt" ||
  fail "--new-door over a door directory: exit $status, $(cat "$work/out.txt" "$work/err.txt")"
diff -r "$work/before" "$place" > /dev/null || fail "--new-door changed the door directory"

# Removed again: the door goes with the package.
if DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge quirdel > "$work/remove.log" 2>&1; then
  installed_here=0
  [ -e "$door" ] && fail "$door is still there after the package was removed"
else
  fail "apt-get remove quirdel"
  sed 's/^/    | /' "$work/remove.log"
fi

finish
