#!/usr/bin/env bash
# Two programs on one program folder: a table build waits while another
# program holds the folder, and one that waits too long says so and changes
# nothing; two builds started together on two files of one series each end
# with their own chromatogram, as built one after the other.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
wp="$KS600_SOURCE_DIR/workplace"
series=DATA/demo

fresh() {
    rm -rf "$tmp/$1" "$tmp/$1.home"
    cp -r "$wp" "$tmp/$1"
    mkdir -p "$tmp/$1.home"
    echo "$tmp/$1"
}
table() {  # folder, files...: the tool in that folder, quiet
    local dir=$1
    shift
    (cd "$dir" && HOME="$dir.home" "$batch" table "$@" > /dev/null 2>> "$dir.err")
}

# The same two builds one after the other: what each file must end as.
ref=$(fresh ref)
table "$ref" "$series/H1A.hrm" || bad "reference build of H1A failed"
table "$ref" "$series/H2A.hrm" || bad "reference build of H2A failed"

for trial in $(seq 1 8); do
    d=$(fresh "race$trial")
    table "$d" "$series/H1A.hrm" & first=$!
    table "$d" "$series/H2A.hrm" & second=$!
    wait $first
    rc1=$?
    wait $second
    rc2=$?
    # Each build either waited for the other and did its work, or (on a
    # machine so loaded that the wait ran out) said so and left its file.
    for pair in "H1A.hrm $rc1" "H2A.hrm $rc2"; do
        set -- $pair
        if [ "$2" = 0 ]; then
            cmp -s "$d/$series/$1" "$ref/$series/$1" || bad "trial $trial: $1 differs from its own build"
        else
            grep -q "Рабочая папка занята другой программой" "$d.err" ||
                bad "trial $trial: the $1 build failed: $(cat "$d.err")"
            cmp -s "$d/$series/$1" "$wp/$series/$1" || bad "trial $trial: a refused build changed $1"
        fi
    done
    leftover=$(find "$d" -name '*.[0-9]*.[0-9]*' | head -1)
    [ -z "$leftover" ] || bad "trial $trial: a scratch file was left: $leftover"
done

# Another program holds the folder for longer than a build waits.
if command -v flock > /dev/null; then
    d=$(fresh held)
    cp -r "$d" "$tmp/held.before"
    flock --no-fork "$d" sleep 8 & holder=$!
    sleep 0.3
    start=$(date +%s)
    (cd "$d" && HOME="$d.home" "$batch" table "$series/H1A.hrm" > "$tmp/held.out" 2> "$tmp/held.err")
    rc=$?
    waited=$(( $(date +%s) - start ))
    kill $holder 2> /dev/null
    wait $holder 2> /dev/null
    [ "$rc" = 1 ] || bad "a build on a held folder exited $rc"
    grep -q "Рабочая папка занята другой программой" "$tmp/held.err" || bad "no busy message: $(cat "$tmp/held.err")"
    [ "$waited" -ge 2 ] || bad "the build gave up after ${waited}s without waiting"
    diff -r "$tmp/held.before" "$d" > /dev/null || bad "a refused build changed the folder"
    # Released: the build goes on.
    table "$d" "$series/H1A.hrm" || bad "the build failed once the folder was free"
else
    echo "skipped: no flock command"
fi

# The window holds its program folder for as long as it runs.
gui="$KS600_BUILD_DIR/ks600t"
if [ -x "$gui" ]; then
    d=$(fresh window)
    (cd "$d" && HOME="$d.home" QT_QPA_PLATFORM=offscreen exec "$gui" > "$tmp/gui.out" 2>&1) &
    window=$!
    # The window has the folder once it has read its settings.
    for _ in $(seq 1 300); do
        flock --nonblock "$d" true 2> /dev/null || break
        sleep 0.1
    done
    cp -r "$d" "$tmp/window.before"
    (cd "$d" && HOME="$d.home" "$batch" table "$series/H1A.hrm" > /dev/null 2> "$tmp/window.err")
    rc=$?
    [ "$rc" = 1 ] || bad "a build beside the window exited $rc"
    grep -q "Рабочая папка занята другой программой" "$tmp/window.err" ||
        bad "no busy message beside the window: $(cat "$tmp/window.err")"
    diff -r "$tmp/window.before" "$d" > /dev/null || bad "a build beside the window changed the folder"
    kill "$window" 2> /dev/null
    wait "$window" 2> /dev/null
    table "$d" "$series/H1A.hrm" || bad "the build failed once the window was gone"
else
    echo "skipped: no window program in this build"
fi
exit $fail
