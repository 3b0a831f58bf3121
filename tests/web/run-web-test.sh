#!/usr/bin/env bash
# Runs one of the web tests under node, or skips it (status 77, which ctest
# shows as skipped) when node, Chromium or the web build is missing.
#   run-web-test.sh TEST.mjs WEB_BUILD [options for the test...]
set -euo pipefail
test=$1
web=$2
command -v node >/dev/null || { echo "skipped: node is not installed"; exit 77; }
[ -f "$web/quelvan-core.wasm" ] || { echo "skipped: no web build in $web (emscripten missing?)"; exit 77; }
case "$test" in
*page_test.mjs)
    [ -x "${QUELVAN_CHROMIUM:-/usr/bin/chromium}" ] || { echo "skipped: chromium is not installed"; exit 77; }
    ;;
esac
# Under node 18 and later, emscripten's output must not take node's fetch
# for the browser's.
exec node --no-experimental-fetch "$test" --web "$web" "${@:3}"
