#!/usr/bin/env bash
# The source folders include only the folders below them: the tree as it
# stands passes the check, and the check does see an upward include.
source "$(dirname "$0")/lib.bash"
check="$KS600_SOURCE_DIR/scripts/check_floors.sh"

bash "$check" || bad "the source tree includes a folder above its own"

# A copy of the tree with one include each way: the upward one is reported
# with its file and line, the downward one is not.
cp -r "$KS600_SOURCE_DIR/src" "$tmp/src"
printf '#include "road/opening.h"\n' >> "$tmp/src/core/numbers.cpp"
printf '#include "core/numbers.h"\n' >> "$tmp/src/road/opening.cpp"
mkdir "$tmp/src/newfloor" && printf '// nothing\n' > "$tmp/src/newfloor/a.cpp"
out=$(bash "$check" "$tmp/src") && bad "an upward include passed the check"
lines=$(grep -c . <<<"$out")
[ "$lines" = 2 ] || bad "expected two reports, got: $out"
grep -q '^src/core/numbers.cpp:[0-9]*: core includes road/' <<<"$out" || bad "upward include not named: $out"
grep -q '^src/newfloor: folder missing' <<<"$out" || bad "a folder outside the table not reported: $out"
exit $fail
