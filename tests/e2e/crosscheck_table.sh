#!/usr/bin/env bash
# ks600batch table against an independent reading of the peak table road, on
# random program folders of a fixed seed range: every file the build writes
# ("tabl.txt", "arc.txt", "pics", "stt.dat", "grad.dat", the rewritten
# chromatograms) must match byte for byte. The work signal and the marking are
# taken from "ks600batch signal" and "ks600batch marks"; all that follows the
# marking is computed by tests/crosscheck/table_reference.py.
#
# Usage: crosscheck_table.sh [FIRST_SEED [LAST_SEED]]
set -u

: "${KS600_BUILD_DIR:?}" "${KS600_SOURCE_DIR:?}"
KS600_BUILD_DIR=$(cd "$KS600_BUILD_DIR" && pwd) || exit 1
KS600_SOURCE_DIR=$(cd "$KS600_SOURCE_DIR" && pwd) || exit 1
batch="$KS600_BUILD_DIR/ks600batch"
here="$KS600_SOURCE_DIR/tests/crosscheck"
[ -x "$batch" ] || { echo "FAIL: ks600batch not built: $batch"; exit 1; }
first=${1:-1}
last=${2:-45}
# Pinned cases run with the default range: 100000, a standard peak on flat
# baseline (area 0, apex at its start) beside a dip below the baseline.
pinned=""
[ $# = 0 ] && pinned="100000"
# Seeds whose difference is a known fault of the program, reported apart
# (run them by giving the seed range); none at present.
known=" "

tmp=$(mktemp -d)
tmp=$(cd "$tmp" && pwd -P)
trap 'rm -rf "$tmp"' EXIT
# Table builds save their pictures in ~/ksdoc: keep them in the scratch folder.
export HOME="$tmp/home"
mkdir -p "$HOME"
fail=0
cases=0
undefined=0
independent=0
utf8() { iconv -f CP1251 -t UTF-8 "$1" 2>/dev/null | tr -d '\r' || cat "$1"; }

for seed in $(seq "$first" "$last") $pinned; do
    [ "$first" != "$last" ] && case "$known" in *" $seed "*) continue ;; esac
    d="$tmp/case$seed"
    python3 "$here/table_generate.py" "$KS600_SOURCE_DIR/workplace" "$seed" "$d" || { echo "FAIL: seed $seed: generator"; fail=1; continue; }
    mapfile -t args < "$d.args"
    # Inputs from a copy: the marks command runs identification and writes.
    cp -r "$d" "$d.in"
    inputs=()
    cancel=()
    for a in "${args[@]}"; do
        if [ "$a" = --cancel ]; then cancel=(--cancel); continue; fi
        base=$(basename "$a")
        (cd "$d.in" && "$batch" signal "$a") > "$d.in/$base.signal" 2> /dev/null
        (cd "$d.in" && "$batch" marks "$a") > "$d.in/$base.marks" 2> /dev/null
        # With the independent reading of loading and marking at hand the
        # whole road is computed apart from the program; where that reading
        # differs (its own test reports it) the program's marking is used.
        if [ -f "$here/reference.py" ]; then
            mkdir -p "$d.in/$base.ref"
            (cd "$d.in" && python3 "$here/reference.py" expect "$a" "$d.in/$base.ref") > /dev/null 2>&1
            if cmp -s "$d.in/$base.signal" "$d.in/$base.ref/signal.out" &&
                cmp -s "$d.in/$base.marks" "$d.in/$base.ref/marks.out"; then
                independent=$((independent + 1))
            else
                echo "NOTE: seed $seed: $a: loading or marking differs from tests/crosscheck/reference.py"
            fi
        fi
        inputs+=("$a=$d.in/$base.signal=$d.in/$base.marks")
    done
    files=$(python3 "$here/table_reference.py" "$d" "$d.expect" "${cancel[@]}" "${inputs[@]}" 2>> "$tmp/features")
    rc=$?
    if [ "$rc" = 3 ]; then
        # The rules leave the result open; the program must still end normally.
        undefined=$((undefined + 1))
        echo "seed $seed: $files" >> "$tmp/open"
        (cd "$d" && "$batch" table "${args[@]}") > "$d.out" 2> "$d.err"
        rc=$?
        [ "$rc" -lt 2 ] || { echo "FAIL: seed $seed: table exit $rc where the result is left open"; fail=1; }
        rm -rf "$d" "$d.in" "$d.expect"
        continue
    fi
    [ "$rc" = 0 ] || { echo "FAIL: seed $seed: reference failed"; fail=1; continue; }
    declare -A mtime=()
    for a in "${args[@]}"; do [ "$a" = --cancel ] || mtime[$a]=$(stat -c %Y "$d/$a"); done
    (cd "$d" && "$batch" table "${args[@]}") > "$d.out" 2> "$d.err"
    rc=$?
    [ "$rc" = 0 ] || { echo "FAIL: seed $seed: table exit $rc: $(head -3 "$d.err")"; fail=1; continue; }
    cases=$((cases + 1))
    for f in $files; do
        if [ ! -f "$d/$f" ]; then
            echo "FAIL: seed $seed: $f not written"; fail=1; continue
        fi
        cmp -s "$d/$f" "$d.expect/$f" && continue
        echo "FAIL: seed $seed ($(tr '\n' ' ' < "$d.args")): $f differs"
        fail=1
        case "$f" in
        *.hrm) cmp -l "$d/$f" "$d.expect/$f" | head -5 ;;
        *) diff <(utf8 "$d.expect/$f") <(utf8 "$d/$f") | head -8 ;;
        esac
    done
    for a in "${!mtime[@]}"; do
        [ "$(stat -c %Y "$d/$a")" = "${mtime[$a]}" ] || { echo "FAIL: seed $seed: $a lost its date"; fail=1; }
    done
    unset mtime
    rm -rf "$d" "$d.in" "$d.expect"
done

echo "$cases cases compared, $undefined left open by the rules;" \
    "$independent chromatograms loaded and marked alike by tests/crosscheck/reference.py"
cut -d: -f3 "$tmp/open" 2>/dev/null | sort | uniq -c
echo "cases per feature:"
sed -n 's/^features: //p' "$tmp/features" | tr ' ' '\n' | sort | uniq -c
[ "$fail" = 0 ] && echo "the table road matches its independent reading"
exit "$fail"
