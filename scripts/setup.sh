# Installs what building needs, with ZQ_SETUP_SIGNING=1 what signing the
# Windows programs needs, and with ZQ_SETUP_TESTS=1 what the tests need too,
# when it is missing (as root, from Debian's packages). Sourced by the other
# scripts.
zq_install() {
  apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

zq_missing=()
command -v cmake >/dev/null || zq_missing+=(cmake)
command -v g++ >/dev/null || zq_missing+=(g++)
command -v make >/dev/null || zq_missing+=(make)
[ -e /usr/include/gtest/gtest.h ] || zq_missing+=(libgtest-dev)
[ -e /usr/include/xxhash.h ] || zq_missing+=(libxxhash-dev)
# musl's C library, for small programs (without it they are linked against
# glibc, most of a megabyte larger).
[ -e /usr/lib/x86_64-linux-musl/libc.a ] || zq_missing+=(musl-tools)
if [ "${ZQ_SETUP_SIGNING:-}" = 1 ] || [ "${ZQ_SETUP_TESTS:-}" = 1 ]; then
  command -v osslsigncode >/dev/null || zq_missing+=(osslsigncode)
fi
if [ "${ZQ_SETUP_TESTS:-}" = 1 ]; then
  # A throwaway certificate, for the test that signs the Windows programs.
  command -v openssl >/dev/null || zq_missing+=(openssl)
  command -v clang++ >/dev/null || zq_missing+=(clang)
  command -v strace >/dev/null || zq_missing+=(strace)
  # The locale sources, for the Windows program's tests in other code pages.
  [ -d /usr/share/i18n/locales ] || zq_missing+=(locales)
fi
if ((${#zq_missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    zq_install "${zq_missing[@]}"
  else
    echo "Please install: ${zq_missing[*]}" >&2
    exit 1
  fi
fi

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
