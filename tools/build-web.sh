#!/usr/bin/env bash
# Builds the web page (web/) with Debian's emscripten into WEB_BUILD, taking
# our demo set from NATIVE_BUILD, a native build folder that has built it.
#
#   tools/build-web.sh NATIVE_BUILD WEB_BUILD [extra cmake options]
#
# Exits 77 (what ctest counts as skipped) when emcc or node is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
web=$2
shift 2
for tool in emcc emcmake node; do
    command -v "$tool" >/dev/null || { echo "build-web: $tool is not installed (tools/debian-packages-web.txt)"; exit 77; }
done
# emcc's own scripts find their node modules (acorn, ...) in Debian's folder
# even under a node that is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$here/web" -B "$web" -DQUELVAN_DEMO_BUILD="$native" "$@" > /dev/null
cmake --build "$web" -j "${JOBS:-8}"
