#!/usr/bin/env bash
# Fails, naming them, when tracked C++ files outside demo/ differ from what
# clang-format makes of them under .clang-format. Debian 12's clang-format 14
# is the reference: other versions lay some constructs out differently, so a
# different version is refused rather than trusted.
#
#   tools/check-format.sh          check
#   tools/check-format.sh --fix    reformat those files in place instead
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" > /dev/null; then
    echo "check-format: $format not found (Debian package clang-format)" >&2
    exit 2
fi
version=$("$format" --version)
if [[ $version != *" version 14."* ]]; then
    echo "check-format: wants clang-format 14, found: $version" >&2
    exit 2
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:demo/')

if [[ ${1:-} == --fix ]]; then
    "$format" -i --style=file -- "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    if ! "$format" --style=file -- "$file" | cmp -s - "$file"; then
        unformatted+=("$file")
    fi
done

if ((${#unformatted[@]})); then
    echo "check-format: ${#unformatted[@]} file(s) differ from clang-format's layout:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "tools/check-format.sh --fix reformats them; see the diff with clang-format FILE | diff FILE -" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
