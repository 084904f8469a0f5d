#!/usr/bin/env bash
# ks600batch protocol-html --comment against an independent reading of the
# HTML protocol (tests/crosscheck/protocol_reference.py) on random program
# folders of a fixed seed range: every marker kind, blocks of each sort, sums,
# norms and verdicts, two-word and long names, long media, normalised tables.
# "prot.htm" and "prot.dat" must match byte for byte.
#
# Usage: crosscheck_protocol.sh [FIRST_SEED [LAST_SEED]]
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
reference="$KS600_SOURCE_DIR/tests/crosscheck/protocol_reference.py"
first=${1:-1}
last=${2:-60}
cases=0

for seed in $(seq "$first" "$last"); do
    d="$tmp/$seed"
    mkdir -p "$d"
    /usr/bin/python3 "$reference" generate "$seed" "$d" "$tmp/comment" ||
        { bad "seed $seed: generator failed"; continue; }
    /usr/bin/python3 "$reference" expect "$d" "$tmp/comment" "$tmp/prot.htm" "$tmp/prot.dat" ||
        { bad "seed $seed: reference failed"; continue; }
    rm -f "$HOME/ksdoc/prot.htm"
    (cd "$d" && "$batch" protocol-html --comment "$(cat "$tmp/comment")") > "$tmp/out" 2> "$tmp/err"
    rc=$?
    [ $rc = 0 ] || bad "seed $seed: exit $rc: $(cat "$tmp/err")"
    [ -s "$tmp/err" ] && bad "seed $seed: said '$(cat "$tmp/err")'"
    cmp -s "$d/prot.dat" "$tmp/prot.dat" || bad "seed $seed: prot.dat differs"
    cmp -s "$HOME/ksdoc/prot.htm" "$tmp/prot.htm" || {
        bad "seed $seed: prot.htm differs"
        diff <(iconv -f CP1251 -t UTF-8 "$tmp/prot.htm") <(iconv -f CP1251 -t UTF-8 "$HOME/ksdoc/prot.htm") | head -10
    }
    cases=$((cases + 1))
done

[ $fail = 0 ] && echo "crosscheck protocol: $cases cases ok"
exit $fail
