// The room a run needs, worked out before anything changes: on each disk it
// writes to, what its new files and backups take at their peak, in that
// disk's own blocks, against what is free there. Decided here once; the
// hosts only tell which disk holds a path and what is free on it.
#ifndef ZQ_ROOM_H
#define ZQ_ROOM_H

namespace zq {

/// What a disk short of room needs and has, in bytes.
struct Shortfall {
  long long needed;
  long long free_bytes;
};

/// Counts what the run needs: `map_bytes` on the disk of the map `map` (its
/// backup copy, and its corrected copy when it is shared), the record's new
/// entries on the game folder's disk, and for each entry of the archive
/// (`archive`, `length` bytes; sizes from the archive, no content read) its
/// new content, and its old content kept as a copy where the disk keeps no
/// second link. A file already holding its new content costs nothing: its
/// content is compared only on a disk that would be short otherwise, so a
/// run with the room reads nothing. True when every disk has the room
/// (or the system does not say); else false, with the first short disk's
/// figures in `*out`. The count is kept for RoomForMore.
bool RoomForRun(const unsigned char* archive, int length, const char* map, long long map_bytes, Shortfall* out);

/// The count of the last RoomForRun with `extra` more bytes on the map's
/// disk, against what was free there then (what the run wrote since is in
/// the count).
bool RoomForMore(long long extra, Shortfall* out);

/// Tells the player how much room the run needs and how much is free.
void SayShortOfRoom(const Shortfall& shortfall);

}  // namespace zq

#endif
