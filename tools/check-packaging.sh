#!/usr/bin/env bash
# check-packaging.sh BUILD: the checks of the installed program and its
# Debian package (CI's packaging stage; `make check-packaging`), on a build
# whose package `make deb` has made. Run as root: the package is installed
# with apt into a scratch Debian 12 root made by debootstrap, whose
# downloads are kept in $QUELVAN_CI_CACHE (default /var/cache/quelvan-ci)
# for the next run. Needs tools/debian-packages-packaging.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cache=${QUELVAN_CI_CACHE:-/var/cache/quelvan-ci}
# The full list as the build generated it (with the libretro core where built).
expected="$build/tests/install/expected-files.txt"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/quelvan_${version}_$(dpkg --print-architecture).deb"
scratch=$(mktemp -d /var/tmp/quelvan-packaging.XXXXXX)
root="$scratch/root"
# The scratch root is removed only once nothing is mounted in it.
cleanup() {
    if mountpoint -q "$root/proc" 2>/dev/null && ! umount "$root/proc"; then
        echo "check-packaging: $root/proc is still mounted; $scratch is left in place" >&2
        return
    fi
    rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT
step() { echo "--- $1"; }

step "desktop entry and metainfo"
desktop-file-validate packaging/quelvan.desktop
appstreamcli validate --no-net "$build/packaging/quelvan.metainfo.xml"

step "manual pages"
# groff reports its warnings but still exits 0: any output is a failure.
for page in "$build"/packaging/*.6; do
    warnings=$(LC_ALL=C.UTF-8 groff -ww -man -z "$page" 2>&1)
    warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then echo "$page:"; echo "$warnings"; exit 1; fi
done

step "icon: the kept PNGs are the SVG's rendering"
packaging/icons/render-pngs.sh "$scratch"
for fresh in "$scratch"/quelvan-*.png; do
    kept=packaging/icons/$(basename "$fresh")
    differing=$(compare -metric AE "$kept" "$fresh" null: 2>&1 || true)
    [ "$differing" = 0 ] || { echo "$kept differs from the SVG's rendering ($differing pixels): run packaging/icons/render-pngs.sh"; exit 1; }
done

step "install tree"
(cd "$build" && ctest -L install --output-on-failure)

step "lintian"
# Errors fail the stage; the warnings and notes it leaves are listed in README's
# "Installing" section with the reason for each.
lintian --fail-on error --info "$deb"
step "the package holds the installed tree under /usr"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort |
    diff -u "$expected" - || { echo "the package's files differ from $expected"; exit 1; }

step "apt install into a scratch Debian 12 root"
mkdir -p "$cache/debootstrap" "$cache/apt-archives/partial"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$root" "${mirror:-http://deb.debian.org/debian}" \
    > "$scratch/debootstrap.log" 2>&1 || { tail -n 20 "$scratch/debootstrap.log"; exit 1; }
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mkdir -p "$root/var/cache/apt/archives"
cp -a "$cache/apt-archives/." "$root/var/cache/apt/archives/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" > "$scratch/apt.log" 2>&1 ||
    { tail -n 30 "$scratch/apt.log"; exit 1; }
cp -a "$root/var/cache/apt/archives/." "$cache/apt-archives/"
said=$(in_root quelvan --version)
[ "$said" = "Quelvan v$version" ] || { echo "quelvan --version said '$said'"; exit 1; }
first=$(in_root sh -c 'cd / && quelvan-run --rom-info' | head -n 1)
[ "$first" = "Set from: /usr/share/quelvan/demo-roms.zip (the installed demo set)" ] ||
    { echo "quelvan-run --rom-info began '$first'"; exit 1; }
in_root test -f /usr/share/man/man6/quelvan.6.gz
in_root dpkg -L quelvan | sort > "$scratch/owned.txt"
echo "installed: $said; $first"

step "apt remove leaves none of its files"
in_root apt-get remove -y -qq quelvan > "$scratch/apt.log" 2>&1 || { tail -n 30 "$scratch/apt.log"; exit 1; }
left=""
while read -r path; do
    [ -e "$root$path" ] && [ ! -d "$root$path" ] && left+="$path "
done < "$scratch/owned.txt"
[ -z "$left" ] || { echo "left after apt remove: $left"; exit 1; }
[ ! -e "$root/usr/share/quelvan" ] || { echo "left after apt remove: /usr/share/quelvan"; exit 1; }
echo "packaging: all checks passed"
