#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer, and runs each for the given number of seconds from its seed
# corpus. A crash fails the run and leaves the input in the build folder; so
# does a target that leaves its scratch files in /dev/shm. A target's own
# libFuzzer arguments, one a line, are in fuzz_<name>.flags beside it.
#   tests/fuzz/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
shift $(( $# > 2 ? 2 : $# ))
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root"
mkdir -p "$build"
build=$(cd "$build" && pwd)

clangxx=$(command -v clang++ || command -v clang++-14)
clangc=$(command -v clang || command -v clang-14)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVAN_GUI=OFF -DQUELVAN_FUZZ=ON \
      -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_C_COMPILER="$clangc" \
      -DQUELVAN_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link > /dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$here"/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

for target in "${targets[@]}"; do
    name=${target#fuzz_}
    work="$build/fuzz-work/$name"
    mkdir -p "$work/corpus"
    seeds=()
    [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
    flags=()
    [ -f "$here/$target.flags" ] && mapfile -t flags < <(grep -v -e '^#' -e '^$' "$here/$target.flags")
    echo "--- $target for $seconds s"
    log="$work/last-run.log"
    (cd "$work" && exec "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/" "${flags[@]}" corpus "${seeds[@]}" > "$log" 2>&1) &
    pid=$!
    status=0
    wait "$pid" || status=$?
    tail -n 12 "$log"
    [ "$status" -eq 0 ] || exit "$status"
    # A target's scratch files are named after its process and must be gone.
    left=$(find /dev/shm -maxdepth 1 -name "*-$pid" 2>/dev/null)
    if [ -n "$left" ]; then
        echo "$target left behind: $left"
        exit 1
    fi
done
