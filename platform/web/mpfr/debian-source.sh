#!/bin/sh
# debian-source.sh STATE MIRROR SUITE PACKAGE VERSION DSC-SHA256 TARGET
#
# Unpacks the Debian source package PACKAGE at VERSION into TARGET, as
# Debian builds it (its patches applied), fetched with apt-get from the
# suite's deb-src index at MIRROR. apt works in STATE, a folder of its own:
# its sources list, package lists and downloads are kept there, and the
# system's are neither read nor changed (its apt.conf, a proxy say, is).
#
# The .dsc must have the SHA-256 given, so the same bytes are built every
# time; dpkg-source then checks the tarballs against the .dsc's checksums.
set -eu
if [ $# -ne 7 ]; then
  echo "usage: debian-source.sh STATE MIRROR SUITE PACKAGE VERSION DSC-SHA256 TARGET" >&2
  exit 2
fi
state=$1 mirror=$2 suite=$3 package=$4 version=$5 sha256=$6 target=$7
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
for tool in apt-get dpkg-source sha256sum; do
  command -v "$tool" >/dev/null || { echo "debian-source.sh: $tool not found (Debian packages apt, dpkg-dev, coreutils)" >&2; exit 1; }
done
[ -r "$keyring" ] || { echo "debian-source.sh: no $keyring (Debian package debian-archive-keyring)" >&2; exit 1; }

mkdir -p "$state/parts" "$state/lists/partial" "$state/cache/archives/partial" "$state/download"
state=$(cd "$state" && pwd)
printf 'deb-src [signed-by=%s] %s %s main\n' "$keyring" "$mirror" "$suite" > "$state/sources.list"
# apt, as root, downloads as the user _apt, who may not write here: it
# downloads as whoever runs this.
apt() {
  apt-get -q -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/parts" \
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User="$(id -un)" "$@" </dev/null
}
apt update
cd "$state/download"
apt source --download-only "$package=$version"
upstream=${version#*:}
dsc=${package}_${upstream}.dsc
echo "$sha256  $dsc" | sha256sum -c --strict -
rm -rf "$target"
mkdir -p "$(dirname "$target")"
dpkg-source -x "$dsc" "$target"
