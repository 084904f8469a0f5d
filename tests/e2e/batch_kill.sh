#!/usr/bin/env bash
# A series build killed at random moments of its run: every chromatogram is
# the one given or the one the build makes of it, with the date of its
# analysis, and every working file is as it was before the series or as the
# series leaves it, never torn.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
series=(DATA/demo/H1A.hrm DATA/demo/H2A.hrm DATA/demo/H3A.hrm)

# The series built without interruption: what each file becomes.
ref="$tmp/ref"
cp -a "$KS600_SOURCE_DIR/workplace" "$ref"
mkdir -p "$ref.home"
t0=$(date +%s%N)
(cd "$ref" && HOME="$ref.home" "$batch" table "${series[@]}" > /dev/null 2>&1) || bad "reference build failed"
# The moments to kill at: anywhere in a run as long as the reference one.
run_us=$((($(date +%s%N) - t0) / 1000 + 1))

trials=${KS600_KILL_TRIALS:-80}
for trial in $(seq 1 "$trials"); do
    d="$tmp/k"
    rm -rf "$d" "$d.home"
    cp -a "$KS600_SOURCE_DIR/workplace" "$d"
    mkdir -p "$d.home"
    (cd "$d" && HOME="$d.home" exec "$batch" table "${series[@]}" > /dev/null 2>&1) &
    pid=$!
    at_us=$(((RANDOM * 32768 + RANDOM) % run_us))
    sleep "$((at_us / 1000000)).$(printf '%06d' $((at_us % 1000000)))"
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
        if [ -e "$d/$f" ]; then
            cmp -s "$d/$f" "$ref/$f" ||
                { [ -e "$KS600_SOURCE_DIR/workplace/$f" ] && cmp -s "$d/$f" "$KS600_SOURCE_DIR/workplace/$f"; } ||
                bad "trial $trial: $f is neither as before the series nor as the series leaves it"
        fi
    done
    [ "$fail" = 0 ] || break
done
exit $fail
