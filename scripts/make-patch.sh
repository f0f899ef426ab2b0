#!/usr/bin/env bash
# Builds the programs a patch maker hands out, optimised and stripped, from
# the build settings given (paths may be relative to the current folder):
#
#   bash scripts/make-patch.sh -DPATCH_FILES=my-patch/files -DPATCH_CORRECTION_BLOCK=my-patch/block.bin \
#                              -DPATCH_TARGET=my-patch/sp_dax_3.bsp
#
#   build-patch/zelQuorlamPatch               the Linux program
#   build-patch-windows/zelQuorlamPatch.exe   the Windows program
#
# and beside each its take-back program and the SHA256SUMS of the two. Both
# builds are made ready before either is handed out, so a failure anywhere
# leaves every program as it was. It ends with the settings in effect, read
# back from the builds, and each program's size and SHA-256.
#
# Each build keeps its settings: run it again with a setting changed, or
# give it empty (-DPATCH_FILES=) to drop it; the Windows build takes the
# Linux build's. Missing packages (cmake, g++, MinGW-w64, and osslsigncode
# when ZQ_SIGN_PKCS12 is given) are installed when run as root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$root/build-patch
windows=$root/build-patch-windows
# The settings a pair is made from; the Windows build is given the Linux
# build's, so the four programs come from one set.
settings=(PATCH_FILES PATCH_ARCHIVE PATCH_CORRECTION_BLOCK PATCH_TARGET PATCH_CATALOGUE PATCH_UNCHECKED
          ZQ_COMPANY_NAME ZQ_SIGN_PKCS12 ZQ_SIGN_PASSWORD_FILE)

# A setting as a build folder's cache holds it.
setting() {
  [ -f "$1/CMakeCache.txt" ] || return 0
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Runs a step, its output shown (less CMake's status lines) and kept. On
# failure the last line says that nothing was handed out, which step failed,
# and the failing tool's own words: a CMake error's text, else the last line
# a zq- tool wrote, else the step's last line.
step() {
  local what=$1
  shift
  if "$@" 2>&1 | tee "$log" | { grep --line-buffered -v '^-- ' || true; }; then
    return 0
  fi
  local why
  why=$(awk '/^CMake Error/ { text = ""; taking = 1; next }
             taking && /^  / { sub(/^ +/, ""); text = text (text == "" ? "" : " ") $0; next }
             taking && text != "" { taking = 0; said = text }
             /^zq-[a-z]+: / { tool = $0 }
             NF && !/^(g?make|\[ *[0-9]+%\])/ { last = $0 }
             END { if (taking && text != "") said = text
                   print (said != "" ? said : tool != "" ? tool : last) }' "$log")
  echo >&2
  echo "Nothing was handed out: $what failed: $why" >&2
  exit 1
}

signing=$(setting "$windows" ZQ_SIGN_PKCS12)
for arg in "$@"; do
  case $arg in -DZQ_SIGN_PKCS12=* | -DZQ_SIGN_PKCS12:*=*) signing=${arg#*=} ;; esac
done
[ -z "$signing" ] || ZQ_SETUP_SIGNING=1
source "$root/scripts/setup.sh"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ "$(id -u)" = 0 ]; then
  zq_install g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 ||
    echo "MinGW-w64 could not be installed: only the Linux programs are built." >&2
fi
jobs=$(nproc)
builds=("$linux")

echo "Configuring the Linux build in $linux"
step "configuring the Linux build ($linux)" \
  cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF "$@"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  same=()
  for name in "${settings[@]}"; do same+=("-D$name=$(setting "$linux" "$name")"); done
  echo "Configuring the Windows build in $windows"
  step "configuring the Windows build ($windows)" \
    cmake -S "$root" -B "$windows" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF "$@" "${same[@]}"
  builds+=("$windows")
else
  echo "MinGW-w64 is not installed (g++-mingw-w64-x86-64): the Windows programs are not built." >&2
fi

for build in "${builds[@]}"; do
  echo "Building the programs in $build"
  step "building the programs in $build" cmake --build "$build" -j"$jobs" --target handout_ready
done
for build in "${builds[@]}"; do
  step "handing out the programs of $build" cmake --build "$build" -j"$jobs" --target handout
done

# ---- the summary -------------------------------------------------------------
programs=()
for build in "${builds[@]}"; do
  for name in zelQuorlamPatch zelQuorlamUnpatch; do
    [ "$build" = "$windows" ] && name=$name.exe
    programs+=("$build/$name")
  done
  step "checking $build/SHA256SUMS" bash -c 'cd "$1" && sha256sum --quiet -c SHA256SUMS' - "$build"
done
# The settings as each build holds them: one list when they agree.
describe() {
  local files archive block target
  files=$(setting "$1" PATCH_FILES)
  archive=$(setting "$1" PATCH_ARCHIVE)
  block=$(setting "$1" PATCH_CORRECTION_BLOCK)
  target=$(setting "$1" PATCH_TARGET)
  if [ -n "$files" ]; then echo "  files      PATCH_FILES=$files (a folder)"
  elif [ -n "$archive" ]; then echo "  files      PATCH_ARCHIVE=$archive (an archive)"
  else echo "  files      the project's stand-in file set (neither PATCH_FILES nor PATCH_ARCHIVE)"; fi
  echo "  block      PATCH_CORRECTION_BLOCK=$block ($(stat -c %s "$block") bytes)"
  if [ -n "$target" ]; then echo "  target     PATCH_TARGET=$target"
  else echo "  target     none (PATCH_TARGET is empty)"; fi
  echo "  catalogue  PATCH_CATALOGUE=$(setting "$1" PATCH_CATALOGUE)"
  [ "$(setting "$1" PATCH_UNCHECKED)" != ON ] || echo "  unchecked  PATCH_UNCHECKED=ON: the file set was not checked"
  if [ "$1" = "$windows" ] && [ -n "$(setting "$1" ZQ_SIGN_PKCS12)" ]; then
    echo "  signed     ZQ_SIGN_PKCS12=$(setting "$1" ZQ_SIGN_PKCS12) (the Windows programs)"
  fi
}
echo
echo "The settings in effect:"
described=$(describe "$linux")
echo "$described"
if [ "${#builds[@]}" = 2 ]; then
  # Signing is the Windows build's alone; anything else that differs was
  # set by hand in one of the folders.
  windows_described=$(describe "$windows")
  if [ "$(grep -v '^  signed ' <<<"$windows_described")" = "$described" ]; then
    grep '^  signed ' <<<"$windows_described" || true
  else
    echo "The Windows build ($windows) holds other settings:"
    echo "$windows_described"
  fi
fi
if [ -z "$(setting "$linux" PATCH_TARGET)" ]; then
  echo
  echo "Warning: no PATCH_TARGET: the programs write the block into any Quorlam/maps/sp_dax_3.bsp long" \
       "enough to hold it, whatever its version. To have them correct only the map the block was made" \
       "for, give that original map: -DPATCH_TARGET=path/to/sp_dax_3.bsp" >&2
fi
echo
sums=()
width=0
for build in "${builds[@]}"; do sums+=("$build/SHA256SUMS"); done
for program in "${programs[@]}"; do ((${#program} <= width)) || width=${#program}; done
echo "Handed out, their SHA-256 also in $(printf '%s and ' "${sums[@]}" | sed 's/ and $//'):"
for program in "${programs[@]}"; do
  printf "  %-${width}s  %6s bytes  SHA-256 %s\n" "$program" "$(stat -c %s "$program")" \
         "$(sha256sum "$program" | cut -d' ' -f1)"
done
