#!/usr/bin/env bash
# Fetches the source of the decompressor the programs carry: Debian's
# libzstd source package, at the one version the build is made from (the
# bookworm security update, which carries decoder fixes), unpacked with
# Debian's patches applied, into a cache outside the repository:
#
#   ${ZQ_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zelquorlam}/zstd/libzstd-VERSION
#
#   bash scripts/fetch-zstd.sh           fetches it, unless it is already there
#   bash scripts/fetch-zstd.sh --where   prints that folder, and fetches nothing
#
# The system's apt configuration is left alone: the deb-src lines, the
# package lists and apt's caches all live in the cache folder, and are read
# there alone. A second run finds the folder and needs no network. The source
# is unpacked beside its place and renamed into it once whole, so a fetch
# stopped part-way leaves nothing a build would take. Root is not needed.
set -euo pipefail

version=1.5.4+dfsg2-5+deb12u1
cache=${ZQ_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zelquorlam}/zstd
source_dir=$cache/libzstd-$version

if [ "${1:-}" = --where ]; then
  echo "$source_dir"
  exit 0
fi
# The source is whole once its folder stands: only the last rename makes it.
[ -d "$source_dir" ] && exit 0

fail() {
  echo "The decompressor's source (Debian's libzstd $version) could not be fetched into $cache: $*" >&2
  exit 1
}
elsewhere="or unpack that source package (dpkg-source -x) into $source_dir on another machine and copy it here"
command -v apt-get >/dev/null || fail "this machine has no apt-get: fetch it on a Debian machine, $elsewhere"
command -v dpkg-source >/dev/null ||
  fail "dpkg-source is missing: install Debian's dpkg-dev (apt-get install dpkg-dev), $elsewhere"
mkdir -p "$cache" || fail "the folder cannot be made"

# One fetch at a time: two builds configured at once wait for each other.
exec 9>"$cache/fetch.lock"
if command -v flock >/dev/null; then
  flock 9
fi
[ -d "$source_dir" ] && exit 0

apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/src.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/src.list" -o Dir::Etc::SourceParts=/nonexistent
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
# As root, apt downloads as its own user, who may not enter a home folder:
# the download is made as root, as apt would after warning.
[ "$(id -u)" != 0 ] || apt_options+=(-o APT::Sandbox::User=root)

# The download counts once apt-get has fetched and checked every file of
# the package: a download stopped part-way is made again.
download=$cache/download
dsc=$download/libzstd_$version.dsc
if [ ! -f "$download/fetched" ]; then
  echo "Fetching Debian's libzstd $version source package into $cache"
  rm -rf "$download"
  mkdir -p "$download"
  apt-get -q "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1 ||
    fail "apt-get could not read Debian's source lists (see $apt_dir/update.log): this needs the network" \
         "to deb.debian.org, and Debian's archive keys (debian-archive-keyring)"
  (cd "$download" && apt-get -q "${apt_options[@]}" source --download-only "libzstd=$version") ||
    fail "apt-get could not download the source package (see above): this needs the network to" \
         "deb.debian.org"
  touch "$download/fetched"
fi

# dpkg-source checks each file against the .dsc's checksums and applies
# Debian's patches; it unpacks into a folder it makes itself.
part=$source_dir.part
rm -rf "$part"
dpkg-source -q --no-copy -x "$dsc" "$part" >"$cache/unpack.log" 2>&1 ||
  { rm -rf "$part" "$download/fetched"; fail "dpkg-source could not unpack $dsc (see $cache/unpack.log);" \
                                             "the next run downloads it again"; }
[ -f "$part/lib/zstd.h" ] && [ -f "$part/LICENSE" ] ||
  { rm -rf "$part"; fail "the unpacked source has no lib/zstd.h or LICENSE"; }
mv "$part" "$source_dir"
echo "Debian's libzstd $version source is in $source_dir"
