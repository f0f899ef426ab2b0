#!/usr/bin/env bash
# The patcher's job done with standard tools, for comparison:
#   peer.sh BLOCK ARCHIVE.tar fresh|second
# run from the game's root folder.
set -e
map=Quorlam/maps/sp_dax_3.bsp
cp "$map" "$map.bak"
dd if="$1" of="$map" bs=129 seek=9260772 oflag=seek_bytes conv=notrunc status=none
if [ "$3" = second ]; then
  tar --backup=simple --suffix=.bak -xf "$2"
else
  tar -xf "$2"
fi
