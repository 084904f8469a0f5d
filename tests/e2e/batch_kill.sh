#!/usr/bin/env bash
# A series build killed at random moments: every chromatogram is the one
# given or the one the build makes of it, with the date of its analysis, and
# every working file is whole (its last line ended).
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
series=(DATA/demo/H1A.hrm DATA/demo/H2A.hrm DATA/demo/H3A.hrm)

# The series built without interruption: what each file becomes.
ref="$tmp/ref"
cp -a "$KS600_SOURCE_DIR/workplace" "$ref"
mkdir -p "$ref.home"
(cd "$ref" && HOME="$ref.home" "$batch" table "${series[@]}" > /dev/null 2>&1) || bad "reference build failed"

trials=${KS600_KILL_TRIALS:-80}
for trial in $(seq 1 "$trials"); do
    d="$tmp/k"
    rm -rf "$d" "$d.home"
    cp -a "$KS600_SOURCE_DIR/workplace" "$d"
    mkdir -p "$d.home"
    (cd "$d" && HOME="$d.home" exec "$batch" table "${series[@]}" > /dev/null 2>&1) &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 250)))"
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    for f in "${series[@]}"; do
        if ! cmp -s "$d/$f" "$KS600_SOURCE_DIR/workplace/$f" && ! cmp -s "$d/$f" "$ref/$f"; then
            bad "trial $trial: $f is neither the old nor the new file"
        fi
        [ "$(stat -c %Y "$d/$f")" = "$(stat -c %Y "$KS600_SOURCE_DIR/workplace/$f")" ] ||
            bad "trial $trial: $f lost the date of its analysis"
    done
    for f in SPACE/pics SPACE/stt.dat SPACE/grad.dat pasp.txt tabl.txt arc.txt; do
        [ -s "$d/$f" ] || continue
        [ "$(tail -c 2 "$d/$f" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
            bad "trial $trial: $f is cut short"
    done
    [ "$fail" = 0 ] || break
done
exit $fail
