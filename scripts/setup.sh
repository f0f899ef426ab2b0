# Installs what building the programs needs, when it is missing (as root,
# from Debian's packages, with apt-get): with ZQ_SETUP_WINDOWS=1 what
# cross-building the Windows programs needs too, with ZQ_SETUP_SIGNING=1
# what signing them needs, with ZQ_SETUP_GOOGLETEST=1 what the developers'
# build folder needs (GoogleTest), and with ZQ_SETUP_TESTS=1 what every test
# needs. Sourced by the other scripts. What cannot be had ends the script,
# its last line naming each missing package, why it cannot be installed here
# and what to do; ZQ_SETUP_WINDOWS_ELSE says what to do instead of
# installing MinGW-w64.

# zq_install PACKAGE...: installs them, or fails saying why in zq_why.
zq_install() {
  if [ "$(id -u)" != 0 ]; then
    zq_why="this is not run as root"
    return 1
  fi
  if ! command -v apt-get >/dev/null; then
    zq_why="this machine has no apt-get"
    return 1
  fi
  apt-get update -qq || true
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"; then
    zq_why="apt-get could not install them"
    return 1
  fi
}

zq_missing=()
zq_shown=()
# zq_need PACKAGE WHAT: PACKAGE is missing; WHAT says what it is for.
zq_need() {
  zq_missing+=("$1")
  zq_shown+=("$1${2:+ ($2)}")
}
command -v cmake >/dev/null || zq_need cmake
command -v g++ >/dev/null || zq_need g++
command -v make >/dev/null || zq_need make
[ -e /usr/include/xxhash.h ] || zq_need libxxhash-dev "the digest's header"
# The build tools' compressor of the payloads, and what fetches and unpacks
# the source of the programs' decompressor (below).
[ -e /usr/include/zstd.h ] || zq_need libzstd-dev "the build tools' compressor"
command -v dpkg-source >/dev/null || zq_need dpkg-dev "which unpacks the decompressor's source"
# musl's C library, for small programs (without it they are linked against
# glibc, most of a megabyte larger).
[ -e /usr/lib/x86_64-linux-musl/libc.a ] || zq_need musl-tools "the small Linux programs' C library"
zq_windows_missing=""
if [ "${ZQ_SETUP_WINDOWS:-}" = 1 ] && ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  zq_need g++-mingw-w64-x86-64 "MinGW-w64, which builds the Windows programs"
  zq_windows_missing=1
fi
if [ "${ZQ_SETUP_SIGNING:-}" = 1 ] || [ "${ZQ_SETUP_TESTS:-}" = 1 ]; then
  command -v osslsigncode >/dev/null || zq_need osslsigncode "which signs the Windows programs"
fi
if [ "${ZQ_SETUP_GOOGLETEST:-}" = 1 ] || [ "${ZQ_SETUP_TESTS:-}" = 1 ]; then
  [ -e /usr/include/gtest/gtest.h ] || zq_need libgtest-dev "GoogleTest, for the tests"
fi
if [ "${ZQ_SETUP_TESTS:-}" = 1 ]; then
  # A throwaway certificate, for the test that signs the Windows programs.
  command -v openssl >/dev/null || zq_need openssl
  command -v clang++ >/dev/null || zq_need clang
  command -v strace >/dev/null || zq_need strace
  # The locale sources, for the Windows program's tests in other code pages.
  [ -d /usr/share/i18n/locales ] || zq_need locales
fi
if ((${#zq_missing[@]})) && ! zq_install "${zq_missing[@]}"; then
  zq_list=$(printf '%s, ' "${zq_shown[@]}")
  zq_else=""
  [ -z "$zq_windows_missing" ] || zq_else=${ZQ_SETUP_WINDOWS_ELSE:-}
  echo "Missing: ${zq_list%, }; they cannot be installed here: $zq_why. Install them" \
       "(apt-get install ${zq_missing[*]})${zq_else:+, or $zq_else}" >&2
  exit 1
fi
# The source of the decompressor the programs carry (Debian's libzstd source
# package), fetched once into a cache outside the repository; its failure
# says what is missing.
bash "$(dirname "${BASH_SOURCE[0]}")/fetch-zstd.sh" || exit 1

if [ "${ZQ_SETUP_TESTS:-}" = 1 ] && [ "$(id -u)" = 0 ]; then
  # libFuzzer's run time, for the fuzzing run.
  if ! echo 'int LLVMFuzzerTestOneInput(const char*,long){return 0;}' |
       clang -x c -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    zq_install libclang-rt-14-dev || zq_install libclang-rt-dev || true
  fi
  # The file systems of the disk tests: their mkfs tools, FUSE drivers and
  # losetup (sbin may be off PATH in a CI job).
  zq_fs_missing=()
  for zq_tool in mkfs.ext4:e2fsprogs mkfs.xfs:xfsprogs mkfs.btrfs:btrfs-progs ntfs-3g:ntfs-3g \
                 mkfs.exfat:exfatprogs mount.exfat-fuse:exfat-fuse fusefat:fusefat mkfs.vfat:dosfstools \
                 fusermount3:fuse3 losetup:mount; do
    PATH="$PATH:/usr/sbin:/sbin" command -v "${zq_tool%%:*}" >/dev/null || zq_fs_missing+=("${zq_tool#*:}")
  done
  if ((${#zq_fs_missing[@]})); then
    zq_install "${zq_fs_missing[@]}" ||
      echo "Some file systems could not be installed: their disk tests will be skipped." >&2
  fi
  # MinGW-w64 and Wine, for the Windows program and its tests.
  if ! { command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; }; then
    zq_install g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 ||
      echo "MinGW-w64 or Wine could not be installed: the Windows tests will be skipped." >&2
  fi
fi
