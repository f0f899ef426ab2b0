#!/usr/bin/env bash
# Builds the two programs a patch maker hands out, optimised and stripped,
# from the build settings given (paths may be relative to the current folder):
#
#   bash scripts/make-patch.sh -DPATCH_FILES=my-patch/files -DPATCH_CORRECTION_BLOCK=my-patch/block.bin
#
#   build-patch/zelQuorlamPatch               the Linux program
#   build-patch-windows/zelQuorlamPatch.exe   the Windows program
#
# Each build keeps its settings: run it again with a setting changed, or
# give it empty (-DPATCH_FILES=) to drop it. Missing packages (cmake, g++,
# MinGW-w64) are installed when run as root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ "$(id -u)" = 0 ]; then
  zq_install g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 ||
    echo "MinGW-w64 could not be installed: only the Linux program is built." >&2
fi
jobs=$(nproc)

echo "Building the Linux program in $root/build-patch"
cmake -S "$root" -B "$root/build-patch" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF "$@" >/dev/null
cmake --build "$root/build-patch" -j"$jobs" --target zelQuorlamPatch zelQuorlamUnpatch
programs=("$root/build-patch/zelQuorlamPatch" "$root/build-patch/zelQuorlamUnpatch")

if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "Building the Windows program in $root/build-patch-windows"
  cmake -S "$root" -B "$root/build-patch-windows" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF "$@" >/dev/null
  cmake --build "$root/build-patch-windows" -j"$jobs" --target zelQuorlamPatch zelQuorlamUnpatch
  programs+=("$root/build-patch-windows/zelQuorlamPatch.exe" "$root/build-patch-windows/zelQuorlamUnpatch.exe")
else
  echo "MinGW-w64 is not installed (g++-mingw-w64-x86-64): the Windows program is not built." >&2
fi

echo
echo "The programs to hand out:"
for program in "${programs[@]}"; do
  echo "  $program ($(stat -c %s "$program") bytes)"
done
