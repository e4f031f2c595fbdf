#!/usr/bin/env bash
# The installation a sysop gets.
#   install: `cmake --install` into a scratch prefix; the installed door's
#            --check on a copy of the installed sample, its --new-door from
#            that sample; the installed guide SYSOP.DOC and the manual page
#            as `man -l` renders it.
#   package: `cpack` makes the Debian package in a scratch directory; its
#            files, its control fields, its dependencies against the
#            libraries the program links, and the packaged door itself.
# Usage: install_test.sh install|package BUILD_DIR SOURCE_DIR VERSION
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
build=$2
source=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/checks.sh"

need() {  # PROGRAM PACKAGE
  if ! command -v "$1" >/dev/null; then
    echo "FAIL: $1 is missing (scripts/install-packages installs $2)"
    exit 1
  fi
}

# The files of the sample installation, as the install rules take them.
sample_files() {
  (cd "$source/sample" && find . -type f ! -name BRONDEX.ERR ! -name QUIRDEL.BUL \
     ! -name QUIRDEL.ANS ! -name '*.LCK' ! -name '*.tmp' | sed 's|^\./||' | sort)
}

source "$here/sample_check.sh"

# The tools that `quirdel --help` lists, such as --check.
tools_of() {  # QUIRDEL_BINARY
  "$1" --help | grep -o -- 'quirdel --[a-z-]*' | sed 's/^quirdel //' | sort -u
}

# The door's command-line keywords, from the table the door matches them by.
keywords() {
  sed -n '/kWholeKeywords\[\] *=/,/};/p; /kValueKeywords\[\] *=/,/};/p' \
    "$source/src/brondex/command_line.cpp" | grep -o '"[A-Z]*:\{0,1\}"' | tr -d '"'
}

check_guide() {  # SYSOP.DOC SYSOP.md
  local doc=$1 markdown=$2
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$doc"; then
    fail "SYSOP.DOC holds bytes that are not printable ASCII"
  fi
  if LC_ALL=C grep -q $'\t' "$doc"; then fail "SYSOP.DOC holds tabs"; fi
  local lines crlf
  lines=$(wc -l < "$doc")
  crlf=$(LC_ALL=C grep -c $'\r$' "$doc")
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "SYSOP.DOC: $crlf of $lines lines end in CR LF"
  [ -z "$(tail -c 2 "$doc" | tr -d '\r\n')" ] || fail "SYSOP.DOC does not end with CR LF"
  local long
  long=$(tr -d '\r' < "$doc" | awk 'length > 78 { print NR": "$0 }')
  [ -z "$long" ] || fail "SYSOP.DOC has lines over 78 columns:"$'\n'"$long"
  head -3 "$doc" | grep -qF "Quirdel v$version" || fail "SYSOP.DOC is not the guide to v$version"
  # The plain text has the sections of the Markdown guide.
  local heading
  while IFS= read -r heading; do
    tr -d '\r' < "$doc" | grep -qxF -- "$heading" || fail "SYSOP.DOC lacks the section '$heading'"
  done < <(sed -n 's/^## //p' "$markdown")
}

run_install() {
  need man man-db
  local prefix=$work/prefix
  if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
    fail "cmake --install"
    sed 's/^/    | /' "$work/install.log"
    return
  fi

  local door=$prefix/games/quirdel
  [ -x "$door" ] || fail "games/quirdel is not installed as a program"
  local file
  for file in share/quirdel/SYSOP.DOC share/man/man6/quirdel.6.gz share/doc/quirdel/SYSOP.md \
              share/doc/quirdel/copyright share/doc/quirdel/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  local wanted
  wanted=$(sample_files)
  for file in BRONDEX.TXT DOOR.SYS QUIRDEL.CFG QUIRDEL.DAT QUIRDEL.HLP QUIRDEL.SCR SYSOP.DOC; do
    grep -qxF "$file" <<< "$wanted" || fail "the sample has no $file"
  done
  for file in $wanted; do
    cmp -s "$source/sample/$file" "$prefix/share/quirdel/sample/$file" ||
      fail "share/quirdel/sample/$file is not the sample's $file"
  done
  expect_output "installed sample files" "$wanted" \
    "$(cd "$prefix/share/quirdel/sample" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)"
  # The guide is installed once, in the sample; share/quirdel's is a relative link to it.
  expect_output "share/quirdel/SYSOP.DOC" "sample/SYSOP.DOC" \
    "$(readlink "$prefix/share/quirdel/SYSOP.DOC")"
  cmp -s "$prefix/share/quirdel/SYSOP.DOC" "$prefix/share/quirdel/sample/SYSOP.DOC" ||
    fail "share/quirdel/SYSOP.DOC differs from the sample's"
  [ ! -L "$prefix/share/quirdel/sample/SYSOP.DOC" ] || fail "the sample's SYSOP.DOC is a link"
  [ -f "$prefix/share/quirdel/SYSOP.DOC" ] &&
    check_guide "$prefix/share/quirdel/SYSOP.DOC" "$prefix/share/doc/quirdel/SYSOP.md"
  [ -x "$door" ] || return

  # The installed door on a writable copy of the installed sample.
  cp -r "$prefix/share/quirdel/sample" "$work/door"
  chmod -R u+w "$work/door"
  local actual status
  actual=$(cd "$work/door" && LIB="$work/door" "$door" --check QUIRDEL.CFG)
  status=$?
  expect_output "--check exit status" 0 "$status"
  expect_output "--check on the installed sample" "$(expected_check "$work/door")" \
    "$(grep -v '^startSeconds=' <<< "$actual")"
  grep -qE '^startSeconds=[0-9]+$' <<< "$actual" || fail "--check printed no startSeconds"
  check_version "$door" "--version"

  # --new-door finds the sample under the same prefix as the program.
  "$door" --new-door "$work/new door" > "$work/new-door.txt" 2>&1
  status=$?
  expect_output "--new-door from the installed sample" \
    "0 quirdel: made the door directory $work/new door" "$status $(head -1 "$work/new-door.txt")"
  for file in BRONDEX.TXT QUIRDEL.DAT QUIRDEL.HLP QUIRDEL.SCR SYSOP.DOC; do
    cmp -s "$work/new door/$file" "$prefix/share/quirdel/sample/$file" ||
      fail "$file of the new door directory is not the installed sample's"
  done
  actual=$(cd "$work/new door" && LIB="$work/new door" "$door" --check QUIRDEL.CFG LOCAL)
  grep -qxF "libConfigPath=$work/new door/BRONDEX.TXT" <<< "$actual" ||
    fail "--check in the new door directory: $actual"

  # The manual page as `man -l` shows it, with groff's warnings on.
  local page=$prefix/share/man/man6/quirdel.6.gz
  check_compressed "$page" "$source/man/quirdel.6"
  LC_ALL=C MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$page" \
    > "$work/man.txt" 2> "$work/man.err"
  status=$?
  expect_output "man -l exit status" 0 "$status"
  if [ -s "$work/man.err" ]; then
    fail "man -l warned:"
    sed 's/^/    | /' "$work/man.err"
  fi
  head -1 "$work/man.txt" | grep -q '^QUIRDEL(6) ' || fail "the manual page is not quirdel(6)"
  local section
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYWORDS ENVIRONMENT FILES "EXIT STATUS" \
                 "SEE ALSO"; do
    grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
  done
  tail -1 "$work/man.txt" | grep -q "Quirdel $version " ||
    fail "the manual page is not of version $version: $(tail -1 "$work/man.txt")"
  local long
  long=$(awk 'length > 80' "$work/man.txt")
  [ -z "$long" ] || fail "the manual page has lines over 80 columns:"$'\n'"$long"

  # Every tool and every keyword the door knows is documented in both.
  local guide=$prefix/share/quirdel/SYSOP.DOC word
  for word in $(tools_of "$door"); do
    sed -n '/^OPTIONS$/,/^KEYWORDS$/p' "$work/man.txt" | grep -qF -- "$word" ||
      fail "the manual page's OPTIONS do not describe $word"
    grep -qF -- "quirdel $word" "$guide" || fail "SYSOP.DOC does not describe $word"
  done
  local known
  known=$(keywords)
  [ "$(wc -w <<< "$known")" -ge 14 ] || fail "found only these keywords: $known"
  for word in $known; do
    sed -n '/^KEYWORDS$/,/^ENVIRONMENT$/p' "$work/man.txt" | grep -qE -- "(^|[^A-Z])${word}" ||
      fail "the manual page's KEYWORDS do not describe $word"
    grep -qE -- "^${word}" "$guide" || fail "SYSOP.DOC's keyword table does not describe $word"
  done
  for word in LIB NODE DRIVE DIRECTORY FOSSIL PORT IRQ PORTDEVICE; do
    sed -n '/^ENVIRONMENT$/,/^FILES$/p' "$work/man.txt" | grep -qw -- "$word" ||
      fail "the manual page's ENVIRONMENT does not describe $word"
  done
}

# --version names the program, its version and its licence.
check_version() {  # QUIRDEL_BINARY NAME
  expect_output "$2" "Quirdel v$version
Copyright (c) 2026 the Quirdel developers
Free software under the MIT licence; it comes with NO WARRANTY." "$("$1" --version)"
}

# A file compressed as `gzip -9n` does it: the original's bytes, no name and
# no time stamp in the header (bytes 4-7 are the time).
check_compressed() {  # FILE.gz ORIGINAL
  if ! gzip -dc "$1" 2>/dev/null | cmp -s - "$2"; then
    fail "$1 is not $2 compressed"
    return
  fi
  expect_output "$1 compressed as gzip -9n" "$(gzip -9n < "$2" | od -An -tx1 | head -1)" \
    "$(od -An -tx1 "$1" | head -1)"
}

# The Debian package of the library that provides a shared object.
package_of_library() {  # PATH
  local path=$1 candidate owner
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -1) || continue
    [ -n "$owner" ] && { echo "${owner%%:*}"; return; }
  done
}

# A program that the dynamic loader starts: every library it links comes
# from a package it depends on.
check_linked_libraries() {  # DEB DOOR
  local deb=$1 door=$2 depends names name needed library path owner
  depends=$(dpkg-deb -f "$deb" Depends)
  names=$(tr ',' '\n' <<< "$depends" | sed 's/(.*)//; s/ //g' | sort -u)
  for name in libtinfo6 libtelnet2; do
    grep -qxF "$name" <<< "$names" || fail "the package does not depend on $name: $depends"
  done
  needed=$(readelf -d "$door" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "found no libraries that the packaged program links"
  # Every door maps what it links before its first byte: libc and the loader
  # alone (the C++ run-time and libm's rounding-mode pair are linked in,
  # terminfo and libtelnet mapped on demand). A sanitizer build is the tests'.
  if ! grep -qE '^lib(asan|ubsan|lsan|tsan)\.' <<< "$needed"; then
    local extra
    extra=$(grep -vxE 'libc\.so\.6|ld-linux[-a-z0-9_]*\.so\.[0-9]+' <<< "$needed" | tr '\n' ' ')
    [ -z "$extra" ] || fail "the packaged program links more than libc: $extra"
  fi
  for library in $needed; do
    # A sanitizer build (made for the tests only) links the sanitizers' run-time.
    case "$library" in libasan.* | libubsan.* | liblsan.* | libtsan.*) continue ;; esac
    # ldd names the dynamic loader by its path alone.
    path=$(ldd "$door" | awk -v lib="$library" '
      { n = split($1, part, "/") }
      $1 == lib { print $3 }
      n > 1 && part[n] == lib { print $1 }')
    if [ -z "$path" ] || [ "$path" = "not" ]; then
      fail "$library, which the program links, is not found"
      continue
    fi
    owner=$(package_of_library "$path")
    if [ -z "$owner" ]; then
      fail "no Debian package holds $path"
    elif ! grep -qxF "$owner" <<< "$names"; then
      fail "the program links $library of $owner, but the package does not depend on it"
    fi
  done
}

# The program linked whole: one static PIE, placed anywhere in memory like
# any other, that names no library and needs none from the package.
check_whole_program() {  # DEB DOOR
  local deb=$1 door=$2
  readelf -h "$door" | grep -qE 'Type: +DYN' || fail "the packaged program is not position-independent"
  readelf -d "$door" | grep -q '(NEEDED)' && fail "the packaged program, with no loader, names libraries"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [ -z "$depends" ] || fail "the packaged program needs no library, but the package depends on: $depends"
  [ -f "$work/root/usr/share/lintian/overrides/quirdel" ] ||
    fail "the package does not tell lintian of the program linked whole"
}

run_package() {
  need cpack cmake
  need dpkg-deb dpkg
  need readelf binutils
  if ! cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1; then
    fail "cpack"
    sed 's/^/    | /' "$work/cpack.log"
    return
  fi
  local arch debs deb
  arch=$(dpkg --print-architecture)
  debs=$(find "$work/package" -maxdepth 1 -name '*.deb')
  expect_output "the package file" "$work/package/quirdel_${version}_${arch}.deb" "$debs"
  deb=$work/package/quirdel_${version}_${arch}.deb
  [ -f "$deb" ] || return

  local listing
  listing=$(dpkg-deb -c "$deb")
  local file
  for file in usr/games/quirdel usr/share/man/man6/quirdel.6.gz \
              usr/share/doc/quirdel/SYSOP.md usr/share/doc/quirdel/copyright \
              usr/share/doc/quirdel/changelog.gz; do
    grep -qE " \./$file\$" <<< "$listing" || fail "the package lacks /$file"
  done
  grep -qE "^l.* \./usr/share/quirdel/SYSOP\.DOC -> sample/SYSOP\.DOC\$" <<< "$listing" ||
    fail "the package lacks /usr/share/quirdel/SYSOP.DOC, a link to the sample's"
  for file in $(sample_files); do
    grep -qE "^-.* \./usr/share/quirdel/sample/$file\$" <<< "$listing" ||
      fail "the package lacks the sample's $file"
  done
  grep -qE '^-rwxr-xr-x root/root .* \./usr/games/quirdel$' <<< "$listing" ||
    fail "/usr/games/quirdel is not an executable owned by root: $(grep 'games/quirdel' <<< "$listing")"
  # Every file, directory and link belongs to root, none may be written by
  # others (a link's own mode is never used).
  local odd
  odd=$(grep -vE '^([-d]rw[-x]r-[-x]r-[-x]|lrwxrwxrwx) root/root ' <<< "$listing")
  [ -z "$odd" ] || fail "entries not root's or writable by others:"$'\n'"$odd"
  expect_output "Priority" optional "$(dpkg-deb -f "$deb" Priority)"
  dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<>]+ <[^@<>]+@[^@<>]+>$' ||
    fail "the Maintainer field has no name and address: $(dpkg-deb -f "$deb" Maintainer)"
  [ -n "$(dpkg-deb -f "$deb" Installed-Size)" ] || fail "the package has no Installed-Size"
  dpkg-deb -I "$deb" md5sums > /dev/null 2>&1 || fail "the package has no md5sums"

  expect_output "Package" quirdel "$(dpkg-deb -f "$deb" Package)"
  expect_output "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
  expect_output "Architecture" "$arch" "$(dpkg-deb -f "$deb" Architecture)"
  expect_output "Section" games "$(dpkg-deb -f "$deb" Section)"
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
  [ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "the package has no description"

  dpkg-deb -x "$deb" "$work/root"
  local door=$work/root/usr/games/quirdel
  if readelf -l "$door" | grep -q 'INTERP'; then
    check_linked_libraries "$deb" "$door"
  else
    check_whole_program "$deb" "$door"
  fi

  check_version "$door" "the packaged door's --version"
  # Stripped: no symbol table is left, nor debugging sections.
  readelf -S "$door" | grep -qE ' \.(symtab|debug_[a-z]+) ' &&
    fail "the packaged program is not stripped"
  check_compressed "$work/root/usr/share/man/man6/quirdel.6.gz" "$source/man/quirdel.6"
  check_compressed "$work/root/usr/share/doc/quirdel/changelog.gz" "$source/packaging/changelog"
  cmp -s "$work/root/usr/share/doc/quirdel/copyright" "$source/packaging/copyright" ||
    fail "/usr/share/doc/quirdel/copyright is not packaging/copyright"
}

case "$mode" in
  install) run_install ;;
  package) run_package ;;
  *) echo "usage: install_test.sh install|package BUILD_DIR SOURCE_DIR VERSION"; exit 2 ;;
esac

finish
