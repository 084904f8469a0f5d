#!/usr/bin/env bash
# ks600batch signal and marks against an independent Python reading of the
# loader and the automatic marking (tests/crosscheck/reference.py), on random
# program folders from tests/crosscheck/generate.py with a fixed seed.
#   CROSSCHECK_SEED, CROSSCHECK_COUNT, CROSSCHECK_FIRST choose the cases.
set -u

: "${KS600_BUILD_DIR:?}" "${KS600_SOURCE_DIR:?}"
batch="$KS600_BUILD_DIR/ks600batch"
here="$KS600_SOURCE_DIR/tests/crosscheck"
seed="${CROSSCHECK_SEED:-1}"
count="${CROSSCHECK_COUNT:-300}"
first="${CROSSCHECK_FIRST:-1}"
[ -x "$batch" ] || { echo "FAIL: not built: $batch"; exit 1; }
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }

# Tags (from each case.txt) of the inputs on which the tool and the
# reference are known to differ, as tag:command; a difference of that command
# in such a case is listed but does not fail the run. Remove an entry once its
# difference is settled.
known="${CROSSCHECK_KNOWN-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/generate.py" "$work" --seed "$seed" --count "$count" --first "$first" ||
    { echo "FAIL: generator"; exit 1; }
python3 "$here/reference.py" cases "$work"/case* || { echo "FAIL: the reference failed"; exit 1; }

failed=0
compared=0
for dir in "$work"/case*; do
    case_name=$(basename "$dir")
    rel=$(head -n 1 "$dir/case.txt")
    mkdir -p "$dir/got"
    for cmd in signal marks; do
        (cd "$dir" && "$batch" "$cmd" "$rel" > "got/$cmd.out" 2> "got/$cmd.err")
        echo $? > "$dir/got/$cmd.rc"
        # The loader's own messages, in order, must match too.
        grep -E '^Файл (пустой|велик|поврежден)' "$dir/got/$cmd.err" > "$dir/got/$cmd.msg"
        problem=""
        if [ "$(cat "$dir/got/$cmd.rc")" != "$(cat "$dir/expect/$cmd.rc")" ]; then
            problem="exit status $(cat "$dir/got/$cmd.rc"), expected $(cat "$dir/expect/$cmd.rc")"
        elif ! cmp -s "$dir/got/$cmd.out" "$dir/expect/$cmd.out"; then
            problem="output differs"
        elif ! cmp -s "$dir/got/$cmd.msg" "$dir/expect/messages.txt"; then
            problem="messages differ"
        fi
        compared=$((compared + 1))
        [ -z "$problem" ] && continue
        tags=$(sed -n 's/^tags: //p' "$dir/case.txt")
        hit=""
        for entry in $known; do
            [ "${entry#*:}" = "$cmd" ] && [[ " $tags " == *" ${entry%%:*} "* ]] && hit="${entry%%:*}"
        done
        if [ -n "$hit" ]; then
            echo "known difference ($hit): $case_name $cmd"
            continue
        fi
        failed=1
        echo "FAIL: $case_name $cmd: $problem"
        sed 's/^/    /' "$dir/case.txt"
        diff "$dir/expect/$cmd.out" "$dir/got/$cmd.out" | head -n 8 | sed 's/^/    /'
        diff "$dir/expect/messages.txt" "$dir/got/$cmd.msg" | head -n 4 | sed 's/^/    /'
        head -n 3 "$dir/got/$cmd.err" | sed 's/^/    stderr: /'
    done
done
# What the cases went through, as the reference saw it.
sed -n 's/^tags: //p' "$work"/case*/case.txt | tr ' ' '\n' | grep -v '^width-[0-9]' | sort | uniq -c |
    sort -rn | awk '{ printf "%s %s; ", $2, $1 } END { print "" }'
echo "widths: $(sed -n 's/^tags: .*width-\([0-9]*\).*/\1/p' "$work"/case*/case.txt | sort -n | uniq | tr '\n' ' ')"
[ "$failed" -eq 0 ] || { echo "crosscheck: differences found ($compared runs)"; exit 1; }
echo "crosscheck: ok ($compared runs, seed $seed)"
