#!/usr/bin/env bash
# Builds the programs a patch maker hands out, optimised and stripped, from
# the build settings given (paths may be relative to the current folder):
#
#   bash scripts/make-patch.sh -DPATCH_FILES=my-patch/files -DPATCH_CORRECTION_BLOCK=my-patch/block.bin \
#                              -DPATCH_TARGET=my-patch/sp_dax_3.bsp
#
#   handout/linux/zelQuorlamPatch, zelQuorlamUnpatch              built in build-patch
#   handout/windows/zelQuorlamPatch.exe, zelQuorlamUnpatch.exe    built in build-patch-windows
#
# and in each of the two folders zstd's licence, LICENSE-zstd.txt (the
# programs carry its decoder), and the SHA256SUMS of all three; handout/
# holds nothing else. All four are built, checked and signed before any is
# handed out, then handed out in one step: a failure anywhere leaves
# handout/ exactly as it was, and the build folders' settings as they were.
# -DZQ_SYSTEMS=linux (or windows) builds one system's programs alone, and
# handout/ then holds that system's folder alone. It ends with every setting
# in effect and where it came from, what to look at in the file set, and
# each program with its size and SHA-256; a failure ends with one line that
# says nothing was handed out, and why.
#
# Each build keeps its settings: run it again with a setting changed, or
# give it empty (-DPATCH_FILES=) to drop it; the Windows build takes the
# Linux build's. Missing packages (cmake, g++, MinGW-w64, and osslsigncode
# when ZQ_SIGN_PKCS12 is given) are installed when run as root with apt-get;
# elsewhere the run stops naming them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$root/build-patch
windows=$root/build-patch-windows
handout=$root/handout

# A setting as a build folder's cache holds it.
setting() {
  [ -f "$1/CMakeCache.txt" ] || return 0
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# Whether a setting is given on this run's command line, and its value.
given() {
  local arg found=1
  given_value=""
  for arg in "${args[@]}"; do
    case $arg in
      "-D$1="* | "-D$1:"*=*) given_value=${arg#*=}; found=0 ;;
    esac
  done
  return $found
}
args=("$@")

# Until the programs are handed out, any end but success puts each build
# folder's settings back as they were before this run (so that a setting
# that failed does not fail the next run), and says that nothing was handed
# out; `step` says why.
log=$(mktemp)
handed_out=""
reported=""
for build in "$linux" "$windows"; do
  rm -f "$build/CMakeCache.txt.zq-kept"
  [ ! -f "$build/CMakeCache.txt" ] || cp "$build/CMakeCache.txt" "$build/CMakeCache.txt.zq-kept"
done
put_settings_back() {
  local build
  for build in "$linux" "$windows"; do
    if [ -f "$build/CMakeCache.txt.zq-kept" ]; then
      cp "$build/CMakeCache.txt.zq-kept" "$build/CMakeCache.txt"
      rm -f "$build/CMakeCache.txt.zq-kept"
    else
      rm -f "$build/CMakeCache.txt"
    fi
  done
}
finish() {
  local status=$?
  rm -f "$log"
  if [ -n "$handed_out" ]; then
    rm -f "$linux/CMakeCache.txt.zq-kept" "$windows/CMakeCache.txt.zq-kept"
  elif [ "$status" != 0 ]; then
    put_settings_back
    if [ -z "$reported" ]; then
      echo >&2
      echo "Nothing was handed out: $0 stopped (status $status)${failed_line:+ at line $failed_line}" >&2
    fi
  fi
}
failed_line=""
trap 'failed_line=$LINENO' ERR
trap finish EXIT
trap 'exit 130' INT TERM HUP

# Fails the run: the last line says that nothing was handed out, and why.
fail() {
  echo >&2
  echo "Nothing was handed out: $*" >&2
  reported=1
  exit 1
}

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
  fail "$what failed: $why"
}

# ---- what this run needs -----------------------------------------------------
# The systems and the signing, as given now or kept by the Linux build: the
# tools are set up for them before anything is configured.
systems=$(setting "$linux" ZQ_SYSTEMS)
! given ZQ_SYSTEMS || systems=$given_value
signing=$(setting "$linux" ZQ_SIGN_PKCS12)
! given ZQ_SIGN_PKCS12 || signing=$given_value
windows_wanted=""
case ${systems:-both} in both | windows) windows_wanted=1 ;; esac
without_windows="give -DZQ_SYSTEMS=linux to build the Linux programs alone"
signing_wanted=""
[ -z "$windows_wanted" ] || [ -z "$signing" ] || signing_wanted=1
step "setting up the tools the build needs" \
  env ZQ_SETUP_WINDOWS="$windows_wanted" ZQ_SETUP_SIGNING="$signing_wanted" ZQ_SETUP_WINDOWS_ELSE="$without_windows" \
  bash "$root/scripts/setup.sh"
if [ -n "$windows_wanted" ] && ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  fail "MinGW-w64 (the package g++-mingw-w64-x86-64) is not installed, so the Windows programs cannot be" \
       "built: install it, or $without_windows"
fi
jobs=$(nproc)

# ---- all programs made ready, then handed out in one step ---------------------
echo "Configuring the Linux build in $linux"
step "configuring the Linux build ($linux)" \
  cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF "$@"
mapfile -t names < <(sed -n 's/^default \([A-Z_0-9]*\)=.*/\1/p' "$linux/settings.txt")
systems=$(setting "$linux" ZQ_SYSTEMS)
builds=()
case $systems in both | linux) builds+=("$linux") ;; esac
case $systems in
  both | windows)
    same=()
    for name in "${names[@]}"; do same+=("-D$name=$(setting "$linux" "$name")"); done
    echo "Configuring the Windows build in $windows"
    step "configuring the Windows build ($windows)" \
      cmake -S "$root" -B "$windows" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF "$@" "${same[@]}"
    builds+=("$windows")
    ;;
esac

for build in "${builds[@]}"; do
  echo "Building the programs in $build"
  step "building the programs in $build" cmake --build "$build" -j"$jobs" --target programs
done
step "handing out the programs in $handout" \
  cmake "-DBUILDS=$(IFS=';' && echo "${builds[*]}")" "-DHANDOUT=$handout" -P "$root/cmake/HandOut.cmake"
handed_out=1

# The programs earlier versions of this script handed out in the build
# folders themselves: handout/ now holds what players get.
for build in "$linux" "$windows"; do
  for name in zelQuorlamPatch zelQuorlamUnpatch zelQuorlamPatch.exe zelQuorlamUnpatch.exe SHA256SUMS; do
    if [ -f "$build/$name" ]; then
      rm -f "$build/$name"
      echo "Removed $build/$name, handed out there by an earlier build: the programs are now in $handout."
    fi
  done
done

# ---- the summary -------------------------------------------------------------
# Each setting in effect, as the Linux build holds it (the Windows build is
# given the same), and where it came from.
echo
echo "The settings in effect, and where each came from:"
width=0
for name in "${names[@]}"; do ((${#name} <= width)) || width=${#name}; done
files=$(setting "$linux" PATCH_FILES)
archive=$(setting "$linux" PATCH_ARCHIVE)
block=$(setting "$linux" PATCH_CORRECTION_BLOCK)
target=$(setting "$linux" PATCH_TARGET)
for name in "${names[@]}"; do
  value=$(setting "$linux" "$name")
  default=$(sed -n "s/^default $name=//p" "$linux/settings.txt")
  if given "$name"; then origin="given now"
  elif [ "$value" = "$default" ]; then origin="the project's default"
  else origin="kept from an earlier build"; fi
  shown=${value:-(empty)}
  case $name in
    PATCH_FILES) [ -z "$value" ] || shown="$value (a folder)" ;;
    PATCH_ARCHIVE)
      if [ -n "$value" ]; then shown="$value (an archive)"
      elif [ -z "$files" ]; then shown="(empty: neither this nor PATCH_FILES, so the project's stand-in file set)"; fi
      ;;
    PATCH_CORRECTION_BLOCK) shown="$value ($(stat -c %s "$value") bytes)" ;;
    PATCH_TARGET) [ -n "$value" ] || shown="(empty: any map long enough is corrected)" ;;
    PATCH_UNCHECKED) [ "$value" != ON ] || shown="ON: the file set was not checked, nor compressed" ;;
    PATCH_COMPRESSION)
      if [ "$value" = none ]; then shown="none: the files carried as they are"
      else shown="$value: the files carried compressed at level $value"; fi
      ;;
    ZQ_SIGN_PKCS12) [ -n "$value" ] || shown="(empty: the Windows programs are not signed)" ;;
    ZQ_SYSTEMS)
      case $value in
        both) shown="both: Linux and Windows" ;;
        linux) shown="linux: the Linux programs alone" ;;
        windows) shown="windows: the Windows programs alone" ;;
      esac
      ;;
  esac
  printf "  %-${width}s  %-26s  %s\n" "$name" "$origin" "$shown"
done
# Anything else given to CMake, which both builds were given as it is.
for arg in "$@"; do
  name=${arg%%=*}
  name=${name%%:*}
  [[ " ${names[*]/#/-D} " == *" $name "* ]] || echo "  Also given now, to each build: $arg"
done

# What the file set holds, as the build packed it.
packer=$(sed -n 's/^zq-pack=//p' "${builds[0]}/settings.txt")
listing=$("$packer" list "$(sed -n 's/^archive=//p' "${builds[0]}/settings.txt")" 2>/dev/null) || listing=""
if [ -n "$listing" ]; then
  echo "  The file set: $(tail -n 1 <<<"$listing" |
                        sed 's/^1 entries,/1 file,/; s/ entries,/ files,/; s/: .*/ in all/')"
fi
# What players download of it, against the files' own size.
carried=$(sed -n 's/^carried=//p' "${builds[0]}/settings.txt")
if [ -n "$carried" ] && [ "$carried" != "$(sed -n 's/^archive=//p' "${builds[0]}/settings.txt")" ]; then
  download=$("$packer" list "$carried" 2>/dev/null | sed -n 's/^compressed: //p') || download=""
  [ -z "$download" ] || echo "  The download, compressed: $download"
fi
# The first lines of a list, joined, with how many more there are.
first_of() {
  awk -v most=10 'NR <= most { printf "%s%s", (NR > 1 ? ", " : ""), $0 }
                  END { if (NR > most) printf " and %d more", NR - most }'
}
if [ -z "$target" ]; then
  echo
  echo "Warning: no PATCH_TARGET: the programs write the block into any Quorlam/maps/sp_dax_3.bsp long" \
       "enough to hold it, whatever its version. To have them correct only the map the block was made" \
       "for, give that original map: -DPATCH_TARGET=path/to/sp_dax_3.bsp" >&2
fi
if [ -z "$files$archive" ] && { [ "$block" != "$(sed -n 's/^default PATCH_CORRECTION_BLOCK=//p' \
                                                   "$linux/settings.txt")" ] || [ -n "$target" ]; }; then
  yours=()
  [ "$block" = "$(sed -n 's/^default PATCH_CORRECTION_BLOCK=//p' "$linux/settings.txt")" ] ||
    yours+=("correction block (PATCH_CORRECTION_BLOCK)")
  [ -z "$target" ] || yours+=("map (PATCH_TARGET)")
  mine=${yours[0]}
  ((${#yours[@]} == 1)) || mine="$mine and your ${yours[1]}"
  echo
  echo "Warning: the programs carry the project's stand-in files, not yours, with your $mine: neither" \
       "PATCH_FILES nor PATCH_ARCHIVE is set. Give the folder of the files to install:" \
       "-DPATCH_FILES=path/to/files" >&2
fi
# The map's folder, Quorlam, is where a patch's files go: a file set with
# nothing under it was most likely given one level too deep.
names_listed=$(sed '$d' <<<"$listing" | cut -f2-)
if [ -n "$names_listed" ] && ! grep -qi '^quorlam\\' <<<"$names_listed"; then
  shown_tops=$(sed 's/\\.*/\\/' <<<"$names_listed" | LC_ALL=C sort -u | first_of)
  hint="if it is the game's Quorlam folder itself, give the folder that holds it, the game's root"
  [ -z "$files" ] || hint="$hint: -DPATCH_FILES=$(dirname "$files")"
  echo
  echo "Warning: no file of the file set lies under Quorlam, the folder that holds the map" \
       "(Quorlam\\maps\\sp_dax_3.bsp): its top-level entries, $shown_tops, go into the game's root" \
       "folder; $hint" >&2
fi
if [ -n "$files" ]; then
  empty=$(cd "$files" && find . -mindepth 1 -type d -empty | sed 's|^\./||' | LC_ALL=C sort)
  if [ -n "$empty" ]; then
    count=$(wc -l <<<"$empty")
    shown_empty=$(first_of <<<"$empty")
    echo
    echo "Note: $count empty folder$( ((count == 1)) || echo s) in PATCH_FILES left out (a file set holds" \
         "files, and the programs make the folders they need): $shown_empty"
  fi
fi

# Each program handed out, from its folder's SHA256SUMS, in columns as wide
# as the widest path and size.
echo
echo "Handed out together in $handout, each folder with the SHA256SUMS of its programs and licence:"
programs=()
for folder in "$handout"/linux "$handout"/windows; do
  [ -f "$folder/SHA256SUMS" ] || continue
  while read -r digest name; do programs+=("$folder/$name" "$digest"); done <"$folder/SHA256SUMS"
done
path_width=0
size_width=0
for ((i = 0; i < ${#programs[@]}; i += 2)); do
  size=$(stat -c %s "${programs[i]}")
  ((${#programs[i]} <= path_width)) || path_width=${#programs[i]}
  ((${#size} <= size_width)) || size_width=${#size}
done
for ((i = 0; i < ${#programs[@]}; i += 2)); do
  printf "  %-${path_width}s  %${size_width}s bytes  SHA-256 %s\n" "${programs[i]}" \
         "$(stat -c %s "${programs[i]}")" "${programs[i + 1]}"
done
