#!/bin/sh
# Checks that the core stays apart from the interfaces.
#   check_core_split.sh ROOT
# A core file is any source under ROOT/src outside src/console/ and
# src/rating/ whose name does not contain "CUI.". A core file must not
# include a header of the command engine (src/console/) or of an interface
# (*CUI.h), and must not name a standard stream: the core writes only to the
# streams it is given. The fatal report, which ends the process, is the one
# file allowed to write to standard output. Exits 1 and lists every offending
# line when the rule is broken.
set -u
root=$1
cd "$root" || exit 2

# Files exempt from the rule (none: keep it so).
allowed="
"

# Headers of the command engine, by name, so that an include written without
# its folder is caught as well.
engine_headers=""
for h in src/console/*.h; do
  [ -f "$h" ] && engine_headers="$engine_headers|$(basename "$h" | sed 's/\./\\./g')"
done
include_rule="#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?(console/[^\">]*|[^\">/]*CUI\.h$engine_headers)[\">]"
stream_rule='std::(cout|cerr|clog)\b'

fail=0
for f in $(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
  case "$f" in
    src/console/* | src/rating/* | *CUI.*) continue ;;
    src/base/FatalError.cpp) continue ;;
  esac
  case "$allowed" in *"
$f
"*) continue ;;
  esac
  # Comments may mention the streams; only code counts.
  hits=$(sed 's://.*$::' "$f" | grep -n -E "$include_rule|$stream_rule")
  if [ -n "$hits" ]; then
    printf "%s\n" "$hits" | sed "s|^|$f:|"
    fail=1
  fi
done
[ $fail -eq 0 ] || echo "core files above must not use the console or standard streams"
exit $fail
