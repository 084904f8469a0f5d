#!/usr/bin/env bash
# ks600batch verify-x and verify-y against an independent reading of the
# protocol (tests/crosscheck/verify_reference.py) on random table files of a
# fixed seed range: shifted rows of the exponent form, relative and averaged
# times, means of 0, rows cut short, LF line ends. "poverka", the printed
# protocol and the message on standard error must match.
#
# Usage: crosscheck_verify.sh [FIRST_SEED [LAST_SEED]]
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
reference="$KS600_SOURCE_DIR/tests/crosscheck/verify_reference.py"
first=${1:-1}
last=${2:-80}
cases=0

for seed in $(seq "$first" "$last"); do
    d="$tmp/$seed"
    mkdir -p "$d"
    /usr/bin/python3 "$reference" generate "$seed" "$d" || { bad "seed $seed: generator failed"; continue; }
    for m in x y; do
        /usr/bin/python3 "$reference" expect "$m" "$d" "$tmp/expected" "$tmp/message" ||
            { bad "seed $seed: reference failed"; continue; }
        (cd "$d" && "$batch" "verify-$m") > "$tmp/out" 2> "$tmp/err"
        rc=$?
        [ $rc = 0 ] || bad "seed $seed verify-$m: exit $rc: $(cat "$tmp/err")"
        cmp -s "$d/poverka" "$tmp/expected" || {
            bad "seed $seed verify-$m: poverka differs"
            diff <(iconv -f CP1251 -t UTF-8 "$tmp/expected") <(iconv -f CP1251 -t UTF-8 "$d/poverka") | head -10
        }
        cmp -s "$tmp/out" <(iconv -f CP1251 -t UTF-8 "$tmp/expected" | tr -d '\r') ||
            bad "seed $seed verify-$m: printed protocol is not poverka"
        cmp -s "$tmp/err" "$tmp/message" || bad "seed $seed verify-$m: said '$(cat "$tmp/err")'"
        cases=$((cases + 1))
    done
done

[ $fail = 0 ] && echo "crosscheck verify: $cases cases ok"
exit $fail
