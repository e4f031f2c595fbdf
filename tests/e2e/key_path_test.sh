#!/bin/bash
# The linker scripts that lay out a key's way and a call's through the code
# name functions by mangled name, and the libraries' code by archive member:
# each name must still match, or a rename has quietly dropped it from the
# layout. Where the key's script was linked in, its section must be there
# and hold that code.
# Usage: key_path_test.sh QUIRDEL SCRIPT_LD [linked]
set -euo pipefail
program=$1 script=$2 linked=${3:-}

mapfile -t symbols < <(nm --defined-only "$program" | awk '$2 ~ /^[tTwW]$/ {print $3}')
[ "${#symbols[@]}" -gt 0 ] || { echo "no symbols in $program" >&2; exit 1; }

# A program that takes the C++ runtime from its shared library (the sanitizer
# builds) has none of the runtime's functions that the script names.
shared_runtime=
if readelf -d "$program" | grep -q 'NEEDED.*libstdc++'; then shared_runtime=1; fi

# Each pattern names a function's section: .text.NAME, or .text.unlikely.NAME
# and .text.startup.NAME for the parts of it that the compiler put apart.
mapfile -t patterns_read < <(sed -n 's/^ *\*(\.text\.\(unlikely\.\|startup\.\)\{0,1\}\([^)]*\))$/\2/p' "$script")
[ "${#patterns_read[@]}" -gt 0 ] || { echo "no section patterns read from $script" >&2; exit 1; }
patterns=${#patterns_read[@]}
unmatched=$(printf '%s\n' "${symbols[@]}" | awk -v shared="$shared_runtime" '
  NR == FNR { symbol[++count] = $0; next }
  {
    # A glob, as the linker reads it: * is any run of characters, ? any one.
    if (shared != "" && ($0 ~ /^_ZNSt/ || $0 ~ /^_ZSt/)) next
    glob = $0
    regex = glob
    gsub(/[.$]/, "\\\\&", regex)
    gsub(/\*/, ".*", regex)
    gsub(/\?/, ".", regex)
    regex = "^" regex "$"
    literal = glob
    sub(/[*?[].*$/, "", literal)
    found = 0
    for (n = 1; n <= count && !found; n++) {
      if (index(symbol[n], literal) == 1 && symbol[n] ~ regex) found = 1
    }
    if (!found) print glob
  }' - <(printf '%s\n' "${patterns_read[@]}"))
failures=0
if [ -n "$unmatched" ]; then
  while read -r pattern; do echo "no function of the program matches .text.$pattern" >&2; done <<<"$unmatched"
  failures=$(wc -l <<<"$unmatched")
fi

# The libraries' functions are named by archive member: each member must
# still be in the archive that a program linked whole takes it from, and
# each start-up object must still be there.
while read -r library; do
  archive=$(${CXX:-c++} -print-file-name="$library")
  members=$(ar t "$archive" 2>/dev/null) || members=
  while read -r member; do
    patterns=$((patterns + 1))
    if ! grep -qxF "$member" <<<"$members"; then
      echo "$archive has no member $member" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -n "s/^ *\\*${library}:\\([^(]*\\)(.*\$/\\1/p" "$script" | sort -u)
done < <(sed -n 's/^ *\*\(lib[^:(]*\.a\):.*$/\1/p' "$script" | sort -u)
while read -r object; do
  patterns=$((patterns + 1))
  if [ ! -f "$(${CXX:-c++} -print-file-name="$object")" ]; then
    echo "no start-up object $object" >&2
    failures=$((failures + 1))
  fi
done < <(sed -n 's/^ *\*\([^*:(]*\.o\)(.*$/\1/p' "$script" | sort -u)

# The warm-up on waking asks for the code between the two marks: they must
# be the section's own ends.
mark() { nm --defined-only "$program" | awk -v name="$1" '$3 == name {print $1}'; }
if [ -n "$linked" ]; then
  section=$(readelf -SW "$program" | sed -n 's/.* \.text\.key_path  *PROGBITS  *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\) .*/\1 \2/p')
  if [ -z "$section" ]; then
    echo "the program has no .text.key_path section" >&2
    failures=$((failures + 1))
  else
    read -r start size <<<"$section"
    begin=$(mark quirdel_key_path_begin) end=$(mark quirdel_key_path_end)
    if [ -z "$begin" ] || [ -z "$end" ] ||
       [ $((16#$begin)) -ne $((16#$start)) ] || [ $((16#$end)) -ne $((16#$start + 16#$size)) ]; then
      echo "the marks (${begin:-none}, ${end:-none}) are not the section's ends ($start + $size)" >&2
      failures=$((failures + 1))
    fi
  fi
fi
[ "$failures" -eq 0 ] && echo "all $patterns names match"
exit $((failures > 0))
