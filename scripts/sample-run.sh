#!/usr/bin/env bash
# Builds the patcher, lays out a sample game installation in ./sample (a map
# long enough for the correction, and a few of the patch's files already
# there, so that backups happen) and runs the patcher there, as a player would.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# The build's own lines are kept in a log, shown when it fails; a dot a
# second says it is still going.
echo -n "Building the patcher in $(pwd)/build (about a minute the first time) "
mkdir -p build
log=build/sample-run.log
( cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  cmake --build build -j"$(nproc)" --target handout ) >"$log" 2>&1 &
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
cp build/zelQuorlamPatch build/zelQuorlamUnpatch sample/

echo "Sample installation in $(pwd)/sample; running the patcher there."
echo
cd sample
./zelQuorlamPatch
echo
if [ -e Quorlam/maps/sp_dax_3.bsp.bak ]; then
  echo "Done. Look at $(pwd): the .bak files beside each changed file hold what was there before."
  echo "Run ./zelQuorlamPatch there again: it finds every file and the map already patched, changes"
  echo "nothing, and the .bak files go on holding what was there before the first run."
  echo
  echo "Now the take-back program, which puts the installation back as it was (answer 'o'):"
  echo
  ./zelQuorlamUnpatch
  echo
  if [ -e Quorlam/maps/sp_dax_3.bsp.bak ]; then
    echo "The patch was not taken back: $(pwd) stays patched."
  else
    echo "Taken back: every file is as before the patch, the files it added are gone, and no .bak is left."
  fi
else
  echo "The patch was not applied (answer 'o' to apply it): nothing in $(pwd) was changed."
fi
