#!/usr/bin/env bash
# qlm_send_adapter.sh CSV P HOST PORT -- "qlm send" as a contestant of the
# SMTP client comparison (see bench/peers/README.md).
#
# Builds a document from the CSV and the comparison's templates in a temporary
# folder, with HOME pointed there so the user's preferences stay untouched,
# then runs "qlm send DOC --json" and passes its JSON line and exit status on.
# Only the delivery is timed: qlm's clock starts when the run starts.
#
# Environment (optional):
#   QLM_BUILD     build folder with qlm and bench_make_send_document
#                 (default: build/bench, the Release build scripts/bench makes)
#   QLM_TEMPLATES folder with offerta.txt and offerta.html
#                 (default: the templates of the comparison run from the current folder)
#   QLM_KEEP=1    keep the temporary folder (its path goes to stderr)
#   QLM_WRAP      a command put in front of qlm, e.g. "perf record -g -o /tmp/qlm.data --"
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: qlm_send_adapter.sh CSV P HOST PORT" >&2
    exit 2
fi
csv=$(realpath "$1")
p=$2
host=$3
port=$4

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QLM_BUILD:-$root/build/bench}
templates=${QLM_TEMPLATES:-$PWD/templates}
for f in "$build/qlm" "$build/bench_make_send_document"; do
    [ -x "$f" ] || { echo "qlm_send_adapter: missing $f (ninja -C $build qlm bench_make_send_document)" >&2; exit 2; }
done
if [ ! -f "$templates/offerta.txt" ] || [ ! -f "$templates/offerta.html" ]; then
    echo "qlm_send_adapter: no offerta.txt/offerta.html in $templates (set QLM_TEMPLATES)" >&2
    exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qlm_send_adapter.XXXXXX")
if [ "${QLM_KEEP:-0}" = 1 ]; then
    echo "qlm_send_adapter: keeping $tmp" >&2
else
    trap 'rm -rf "$tmp"' EXIT
fi

# A home of its own: preferences, logs and documents of these runs stay in $tmp.
export HOME=$tmp/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

doc=$tmp/bench.qlm
"$build/bench_make_send_document" "$csv" "$templates" "$p" "$host" "$port" "$doc"

# No exec: the trap must still clean up. --yes: nothing to ask at this point.
set +e
${QLM_WRAP:-} "$build/qlm" send "$doc" --yes --json
rc=$?
exit $rc
