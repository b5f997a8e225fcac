#!/bin/sh
# Checks that the core stays apart from the interfaces.
#   check_core_split.sh ROOT [RULES]
# RULES (default: the project's src/layers.txt) says which sources under
# ROOT/src are interface code and which core files may write to the
# standard streams. A core file must not include a header of an interface
# file, whether by its path (any path an interface pattern covers, even one
# that does not exist) or by its bare name, and must not name a standard
# stream: the core writes only to the streams it is given. Exits 1 and lists
# every offending line when the rule is broken.
set -uf  # -f: the patterns are matched, never expanded as file names
here=$(cd "$(dirname "$0")" && pwd)
root=$1
rules=${2:-$here/../../src/layers.txt}
[ -f "$rules" ] || { echo "no rules file: $rules"; exit 2; }
cd "$root" || exit 2

patterns() { sed -n "s/^$1[[:space:]][[:space:]]*//p" "$rules"; }
interface_patterns=$(patterns interface)
stream_patterns=$(patterns streams)

# matches PATH PATTERNS: whether PATH matches one of the shell patterns.
matches() {
  for pattern in $2; do
    # shellcheck disable=SC2254
    case "$1" in $pattern) return 0 ;; esac
  done
  return 1
}

sources=$(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# Bare names of the interface headers, so that an include written without
# its folder is caught as well.
interface_headers=" "
for f in $sources; do
  case "$f" in *.h) matches "$f" "$interface_patterns" &&
    interface_headers="$interface_headers$(basename "$f") " ;;
  esac
done

stream_rule='std::(cout|cerr|clog)\b'
include_rule='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]'

fail=0
for f in $sources; do
  matches "$f" "$interface_patterns" && continue
  # Comments may mention the streams and the headers; only code counts.
  code=$(sed 's://.*$::' "$f")
  if ! matches "$f" "$stream_patterns"; then
    hits=$(printf "%s\n" "$code" | grep -n -E "$stream_rule")
    [ -n "$hits" ] && { printf "%s\n" "$hits" | sed "s|^|$f:|"; fail=1; }
  fi
  printf "%s\n" "$code" | grep -n -E "$include_rule" |
    while IFS= read -r line; do
      target=$(printf "%s\n" "$line" | sed -E 's/^[0-9]+:[^"<]*["<]([^">]*)[">].*/\1/')
      if matches "src/$target" "$interface_patterns"; then :
      else case "$interface_headers" in *" $target "*) ;; *) continue ;; esac
      fi
      echo "$f:$line"
    done | grep . && fail=1
done
[ $fail -eq 0 ] || echo "core files above must not use the console or standard streams"
exit $fail
