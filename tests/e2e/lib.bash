# Sourced by the end-to-end scripts of ks600batch: absolute build and source
# folders, the tool, a scratch folder $tmp removed on exit, and `bad` to
# report a failure and go on ($fail is 1 once anything failed).
: "${KS600_BUILD_DIR:?}" "${KS600_SOURCE_DIR:?}"
KS600_BUILD_DIR=$(cd "$KS600_BUILD_DIR" && pwd) || exit 1
KS600_SOURCE_DIR=$(cd "$KS600_SOURCE_DIR" && pwd) || exit 1
batch="$KS600_BUILD_DIR/ks600batch"
[ -x "$batch" ] || { echo "FAIL: ks600batch not built: $batch"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The documents folder (~/ksdoc), where table builds save their pictures, is
# the run's own.
export HOME="$tmp/home"
mkdir -p "$HOME"
fail=0
bad() { echo "FAIL: $*"; fail=1; }
