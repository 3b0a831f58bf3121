#!/bin/sh
# install_test.sh BUILD EXPECTED SCRATCH UNINSTALL
# Installs BUILD under SCRATCH/root (DESTDIR) with the prefix /usr/local and
# checks that exactly the files of EXPECTED are there; then runs the
# installed quelvan-run --rom-info from a folder with no roms/ beside it,
# HOME and XDG_DATA_HOME in SCRATCH, and checks which ROM set it takes:
# the installed demo set while the data folder is empty, then the user's
# roms/ folder, then the user's roms.zip. Also runs the installed
# quelvan --version, and builds a project made by the installed kit's
# new-program. Last, the uninstall script (`make uninstall`) given
# the manifest of that install must leave no file and none of our folders.
set -eu
build=$1
expected=$2
scratch=$3
uninstall=$4
prefix=/usr/local

rm -rf "$scratch"
mkdir -p "$scratch/elsewhere" "$scratch/home" "$scratch/data"
# `cmake --install` writes the build's install manifest, which is `make
# uninstall`'s record of a real install: it is put back as it was.
manifest="$build/install_manifest.txt"
if [ -f "$manifest" ]; then cp -p "$manifest" "$scratch/manifest.kept"; fi
restore() {
    if [ -f "$scratch/manifest.kept" ]; then mv -f "$scratch/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
}
trap restore EXIT

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

root="$scratch/root"
DESTDIR="$root" cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
(cd "$root$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) > "$scratch/installed.txt"
if ! diff -u "$expected" "$scratch/installed.txt"; then
    fail "the installed files differ from $expected (- expected, + installed)"
fi
if [ -n "$(find "$root" -path "$root$prefix" -prune -o ! -type d -print)" ]; then
    fail "files installed outside $prefix"
fi

bin="$root$prefix/bin"
version=$("$bin/quelvan" --version) || fail "quelvan --version failed"
[ "$version" = "Quelvan v$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
    fail "quelvan --version says '$version'"

# rom_info_case LABEL EXPECTED-FIRST-LINE
rom_info_case() {
    out="$scratch/rom-info.out"
    status=0
    (cd "$scratch/elsewhere" && env HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
        "$bin/quelvan-run" --rom-info > "$out" 2> "$scratch/rom-info.err") || status=$?
    first=$(head -n 1 "$out")
    last=$(tail -n 1 "$out")
    [ "$status" -eq 0 ] || fail "$1: exit status $status: $(cat "$scratch/rom-info.err")"
    [ "$first" = "$2" ] || fail "$1: first line '$first', expected '$2'"
    [ "$last" = "Verdict: our demo set" ] || fail "$1: last line '$last'"
}

user="$scratch/data/quelvan"
rom_info_case "an empty data folder" "Set from: $root$prefix/share/quelvan/demo-roms.zip (the installed demo set)"
mkdir -p "$user"
cp "$build/demo-roms.zip" "$user/roms.zip"
rom_info_case "the user's roms.zip" "Set from: $user/roms.zip (the user's data folder)"
cp -r "$build/roms" "$user/roms"
rom_info_case "the user's roms/ and roms.zip" "Set from: $user/roms/ (the user's data folder)"
# A damaged set of the user's is reported, not passed over for the demo.
rm "$user/roms/QV04-5S.ROM"
if (cd "$scratch/elsewhere" && env HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
        "$bin/quelvan-run" --rom-info > "$scratch/rom-info.out" 2> "$scratch/rom-info.err"); then
    fail "a set missing a file loaded"
fi
grep -q "$user/roms/QV04-5S.ROM" "$scratch/rom-info.err" ||
    fail "the missing file is not named: $(cat "$scratch/rom-info.err")"

# The installed kit: a project made by its new-program finds the installed
# tools, builds with SDCC and gives a set the installed runner loads.
sdk="$root$prefix/share/quelvan/sdk"
if "$sdk/new-program" hello "$scratch/hello" > "$scratch/new-program.log" 2>&1 &&
    grep -q "^QUELVAN_PACK := $bin/quelvan-pack\$" "$scratch/hello/config.mk"; then
    make -C "$scratch/hello" > "$scratch/make.log" 2>&1 || fail "the kit's template does not build: $(tail -n 5 "$scratch/make.log")"
    "$bin/quelvan-run" --roms "$scratch/hello/build/hello.zip" --rom-info > /dev/null 2> "$scratch/hello.err" ||
        fail "the template's set does not load: $(cat "$scratch/hello.err")"
else
    fail "the installed new-program did not make a project with the installed tools: $(cat "$scratch/new-program.log")"
fi

DESTDIR="$root" cmake -DMANIFEST="$manifest" -P "$uninstall" > "$scratch/uninstall.log"
left=$(find "$root" ! -type d -print -o -name quelvan -print)
[ -z "$left" ] || fail "left after uninstalling: $left"

[ "$failed" -eq 0 ] && echo "install tree: as expected"
exit "$failed"
