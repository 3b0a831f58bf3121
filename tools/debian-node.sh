#!/usr/bin/env bash
# Unpacks Debian 12's own node (nodejs and libnode108, the version apt would
# install from Debian, not whatever node the machine has) into FOLDER and
# prints the path of a program there that runs it, for the web tests:
#
#   make test CMAKE_FLAGS="... -DQUELVAN_NODE=$(tools/debian-node.sh build-node)"
#
# Nothing is installed: the two packages are downloaded and unpacked only.
# That node reads the modules Debian keeps apart (acorn, cjs-module-lexer,
# undici) from /usr/share/nodejs; tools/debian-packages-web.txt has them.
set -euo pipefail
folder=$1
version=$(apt-cache policy libnode108 | awk '$1 == "Candidate:" { print $2 }')
case "$version" in
'' | '(none)') echo "debian-node: apt offers no libnode108 (run apt-get update?)" >&2; exit 1 ;;
esac
rm -rf "$folder"
mkdir -p "$folder/debs"
# apt downloads as its own user where it may write.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$folder/debs"; fi
(cd "$folder/debs" && apt-get download -qq "nodejs=$version" "libnode108=$version" >&2)
for deb in "$folder"/debs/*.deb; do dpkg-deb -x "$deb" "$folder/root"; done
root=$(cd "$folder/root" && pwd)
library=$(dirname "$(find "$root" -name 'libnode.so.*' -print -quit)")
cat > "$folder/node" <<EOF
#!/bin/sh
# Debian 12's node $version, unpacked here by tools/debian-node.sh.
LD_LIBRARY_PATH='$library'\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH} exec '$root/usr/bin/node' "\$@"
EOF
chmod +x "$folder/node"
echo "$(cd "$folder" && pwd)/node"
