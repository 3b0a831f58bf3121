#!/usr/bin/env bash
# Runs one of the web tests under node (QUELVAN_NODE, a name on PATH or a
# path; node when unset), or skips it (status 77, which ctest shows as
# skipped) when node, Chromium or the web build is missing.
#   run-web-test.sh TEST.mjs WEB_BUILD [options for the test...]
set -euo pipefail
test=$1
web=$2
node=${QUELVAN_NODE:-node}
command -v "$node" >/dev/null || { echo "skipped: $node is not installed"; exit 77; }
[ -f "$web/quelvan-core.wasm" ] || { echo "skipped: no web build in $web (emscripten missing?)"; exit 77; }
case "$test" in
*page_test.mjs)
    [ -x "${QUELVAN_CHROMIUM:-/usr/bin/chromium}" ] || { echo "skipped: chromium is not installed"; exit 77; }
    ;;
esac
# Under node 18 and later, emscripten's output must not take node's fetch
# for the browser's.
echo "under node $("$node" --version) ($node)"
exec "$node" --no-experimental-fetch "$test" --web "$web" "${@:3}"
