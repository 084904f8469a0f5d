#!/usr/bin/env bash
# ks600batch marks with the marking methods "Архив" (1) and "Комбин" (3) on a
# copy of the shipped workplace. A table of H1A fills the archive of markings
# "pics"; H2A, recorded under the same conditions, then takes its marking
# from there. The record's kind letters are rewritten to tell the archive's
# kinds from those of detection.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
d="$tmp/wp"
cp -r "$KS600_SOURCE_DIR/workplace" "$d"

# Runs ks600batch in the copy; stdout to $tmp/out, stderr (prompts) to $tmp/err.
run() {
    (cd "$d" && "$batch" "$@") > "$tmp/out" 2> "$tmp/err"
    local rc=$?
    [ "$rc" = 0 ] || bad "$*: exit $rc: $(cat "$tmp/err")"
}
# Line 4 of a settings file, the marking method, set to $2.
set_method() {
    awk -v m="$2" 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") } NR == 4 { $0 = m } { print }' \
        "$1" > "$1.new" && mv "$1.new" "$1"
}
method() {
    set_method "$d/SPACE/demoa.trp" "$1"
    set_method "$d/SPACE/treat.dat" "$1"
}
# start;end;kind of the marks output, one peak per line.
bounds() { tail -n +2 "$1" | cut -d';' -f2-4; }
# Replaces the kind letters (column 25) of the record's peak lines by the
# letters of $1 in turn, and appends the lines of $2 to the record.
rewrite_pics() {
    LC_ALL=C awk -v kinds="$1" -v extra="$2" 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") }
        NR > 1 { $0 = substr($0, 1, 24) substr(kinds, NR - 1, 1) substr($0, 26) }
        { print } END { n = split(extra, e, ";"); for (i = 1; i <= n; i++) print e[i] }' \
        "$d/SPACE/pics.h1a" > "$d/SPACE/pics"
}

# Detection's markings of both files, and the archive from a table of H1A.
run marks DATA/demo/H1A.hrm
bounds "$tmp/out" > "$tmp/h1a.auto"
run marks DATA/demo/H2A.hrm
bounds "$tmp/out" > "$tmp/h2a.auto"
run table DATA/demo/H1A.hrm
cp "$d/SPACE/pics" "$d/SPACE/pics.h1a"
n=$(wc -l < "$tmp/h1a.auto")
[ "$n" -ge 3 ] || bad "H1A: only $n peaks detected"
[ "$(grep -c . "$d/SPACE/pics")" = $((n + 1)) ] || bad "table H1A: pics is not one record of $n peaks"
cmp -s "$tmp/h1a.auto" "$tmp/h2a.auto" &&
    echo "NOTE: H1A and H2A are detected alike; boundaries do not tell archive from detection"

# The expected markings: H1A's boundaries (archive) or H2A's (combined), the
# kinds given by the rewritten record.
kinds=$(printf 'BEMMBGE%.0s' $(seq 1 40) | cut -c1-"$n")
with_kinds() {
    awk -F';' -v OFS=';' -v kinds="$kinds" '{ $3 = substr(kinds, NR, 1); print }' "$1"
}

# --- "Архив": the archived marking unchanged, no detection. -----------------
rewrite_pics "$kinds" ""
method 1
run marks DATA/demo/H2A.hrm
[ "$(bounds "$tmp/out")" = "$(with_kinds "$tmp/h1a.auto")" ] ||
    bad "Архив: H2A is not marked as archived from H1A: $(bounds "$tmp/out" | tr '\n' ' ')"
[ -s "$tmp/err" ] && bad "Архив: something was said: $(cat "$tmp/err")"

# An archived peak ending beyond the last point drops it and those after it.
last_line=$(tail -n 1 "$d/SPACE/pics" | tr -d '\r')
printf '%8d%8d%8dM    1.000\r\n' 99999900 99999950 99999990 > "$tmp/far"
head -n "$n" "$d/SPACE/pics" > "$tmp/pics" && cat "$tmp/far" >> "$tmp/pics" &&
    printf '%s\r\n' "$last_line" >> "$tmp/pics" && cp "$tmp/pics" "$d/SPACE/pics"
run marks DATA/demo/H2A.hrm
[ "$(bounds "$tmp/out")" = "$(with_kinds "$tmp/h1a.auto" | head -n $((n - 1)))" ] ||
    bad "Архив: a peak beyond the end did not drop the rest: $(bounds "$tmp/out" | tr '\n' ' ')"

# No record of these conditions: detection marks the file.
printf '#99\r\n' > "$d/SPACE/pics"
tail -n +2 "$d/SPACE/pics.h1a" >> "$d/SPACE/pics"
run marks DATA/demo/H2A.hrm
[ "$(bounds "$tmp/out")" = "$(cat "$tmp/h2a.auto")" ] || bad "Архив without a record: not detected"

# --- "Комбин": H2A's detected boundaries with the archive's kinds. ----------
rewrite_pics "$kinds" ""
method 3
run marks DATA/demo/H2A.hrm
[ "$(bounds "$tmp/out")" = "$(with_kinds "$tmp/h2a.auto")" ] ||
    bad "Комбин: $(bounds "$tmp/out" | tr '\n' ' ')"
grep -q 'Настройте' "$tmp/err" && bad "Комбин: \"Настройте..\" for a full match"

# Two archived peaks after the last detected one: the analyst is told.
rewrite_pics "$kinds" "$(printf '%8d%8d%8dM    1.000;%8d%8d%8dM    1.000' \
    99999900 99999950 99999990 99999991 99999995 99999999)"
run marks DATA/demo/H2A.hrm
[ "$(bounds "$tmp/out")" = "$(with_kinds "$tmp/h2a.auto")" ] ||
    bad "Комбин with left-over peaks: $(bounds "$tmp/out" | tr '\n' ' ')"
grep -qx 'Настройте..' "$tmp/err" || bad "Комбин: no \"Настройте..\" for left-over archived peaks: $(cat "$tmp/err")"

# The settings' method reaches the table as well: the archive's kinds show as
# the group mark in the K ass column of the rows archived inside a group.
rewrite_pics "$kinds" ""
run table DATA/demo/H2A.hrm
groups=$(tail -n +5 "$tmp/out" | cut -c29-36 | awk '{ printf "%s", ($0 == "   -    ") ? "g" : "m" }')
want=$(printf '%s' "$kinds" | sed 's/M/m/g; s/[BGE]/g/g')
[ "$groups" = "$want" ] || bad "Комбин table: group marks $groups, expected $want"

[ "$fail" = 0 ] && echo "archive and combined marking follow the archive of markings"
exit "$fail"
