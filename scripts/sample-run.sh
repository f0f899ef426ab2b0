#!/usr/bin/env bash
# Builds the patcher, lays out a sample game installation in ./sample (a map
# long enough for the correction, and a few of the patch's files already
# there, so that backups happen) and runs the patcher there, as a player would.
set -euo pipefail
cd "$(dirname "$0")/.."
ZQ_SETUP_GOOGLETEST=1 source scripts/setup.sh

# The build's own lines are kept in a log, shown when it fails; a dot a
# second says it is still going.
echo -n "Building the patcher and its take-back program in $(pwd)/build (about a minute the first time) "
mkdir -p build
log=build/sample-run.log
( cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  cmake --build build -j"$(nproc)" --target programs ) >"$log" 2>&1 &
builder=$!
while kill -0 "$builder" 2>/dev/null; do
  echo -n .
  sleep 1
done
if ! wait "$builder"; then
  echo " failed:"
  cat "$log"
  exit 1
fi
echo " done."

rm -rf sample
mkdir -p sample/Quorlam/maps sample/Quorlam/textures/caves
# A stand-in map of 10 MB: made of non-zero bytes, like a real one.
head -c 10000000 /dev/zero | tr '\0' 'M' > sample/Quorlam/maps/sp_dax_3.bsp
echo "old lights from the game's first release" > sample/Quorlam/maps/sp_dax_3_lights.lit
echo "old rock texture" > sample/Quorlam/textures/caves/rock01.tga
# The installation as it was, to tell afterwards whether it is so again.
rm -rf build/sample-before
cp -a sample build/sample-before
cp build/staging/zelQuorlamPatch build/staging/zelQuorlamUnpatch sample/

echo "Sample installation in $(pwd)/sample; running the patcher there (answer 'o' twice)."
echo
cd sample
./zelQuorlamPatch
echo
if [ ! -e Quorlam/maps/sp_dax_3.bsp.bak ]; then
  echo "The patch was not applied: nothing in $(pwd) was changed."
  exit 0
fi
echo "Patched. Each changed file now has a .bak beside it holding what was there before."
echo
echo "Next, the take-back program, which puts the installation back as it was: answer 'o' to"
echo "take the patch back, or any other key to keep it and look at $(pwd) as the patch left it."
echo
./zelQuorlamUnpatch
echo
# Every folder, and every file with its content, the two programs aside.
files_of() {
  (cd "$1" && { find . -type d -print0; find . -type f ! -name zelQuorlamPatch ! -name zelQuorlamUnpatch -print0 |
     xargs -0 -r sha256sum -z; } | sort -z | tr '\0' '\n')
}
if [ "$(files_of ../build/sample-before)" = "$(files_of .)" ]; then
  echo "Taken back: every file in $(pwd) is as before the patch; the files and folders it added are"
  echo "gone, and so are the .bak files."
elif [ -e Quorlam/maps/sp_dax_3.bsp.bak ]; then
  echo "The patch stays: look at $(pwd). Running ./zelQuorlamPatch there again changes nothing,"
  echo "and ./zelQuorlamUnpatch takes the patch back."
else
  echo "Not everything was taken back: the lines above say which files stay as they are."
fi
