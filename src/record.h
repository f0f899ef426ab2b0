// The record of what the patch did, kept in the game's root folder: for each
// name the patch changed, what stood there before the first run that changed
// it. The take-back acts on this record alone, never on a guess from what
// happens to be on disk (a `.bak` the player deleted, a file the player
// already had, another tool's backup).
//
// One record per patch, named for the patch's identity (the seal's), so two
// patches keep two records and a take-back program of another patch finds
// none of its own. The file is a header, then segments, each added and on
// disk before the changes it describes:
//   header   "ZQRECORD", version (4), 4 zero bytes, the identity (16), then
//            the extent twice: where the record ended before its latest
//            segment (4), where it ends (4), the first 8 bytes of the
//            digest of those 8
//   segment  two copies in a row, each "ZQSG", body length (4), the
//            segment's number from 0 (4), the first 4 bytes of the digest of
//            those 12, body, digest of the head and body (16)
//   entry    before (1), name length (2), name (UTF-8, '\' separators),
//            size (8), digest (16), window digest (16)
// The extent is written in place once the segment is: a record that holds,
// as far as its segments hold, less than where its extent says the latest
// segment began is damaged; a segment cut short beyond that is a stop while
// adding it, which the next run writes over. Version 1 records (no extent,
// each segment once, "ZQSG", body length, body, digest) are still read and
// added to. Integers are little-endian.
#ifndef ZQ_RECORD_H
#define ZQ_RECORD_H

#include "digest.h"

#include "own_names.h"

namespace zq {


/// What stood at a name before the patch first changed it.
enum Before {
  kBeforeNothing = 1,       // no file: the patch made it
  kBeforeFile = 2,          // a file of `size` bytes and digest `digest`, now in its backup
  kBeforePatchContent = 3,  // already what the patch writes: the player's, left alone
  kBeforeBackup = 4,        // under a backup's name (`name` is FILE.bak): what stood there before the
                            // patch first replaced FILE, of `size` and `digest`, kept under KeptName
  kBeforeNoFolder = 5,      // no folder: the patch made it (size 0, digests zero); the
                            // entry is on disk before the folder is made
};

/// One entry. For the map, `digest` leaves out the correction's window,
/// whose bytes have the digest `window_digest`; for a file the window is
/// empty (and its digest all zeros).
struct RecordEntry {
  Before before;
  const char* name;  // not terminated
  int name_length;
  long long size;
  unsigned char digest[kDigestSize];
  unsigned char window_digest[kDigestSize];
};

/// How reading this patch's record ended.
enum RecordState {
  kRecordFound,       // read whole (a segment cut short at its end left out)
  kRecordMissing,     // no record of this patch here
  kRecordEmpty,       // begun, its first write cut short: nothing in it yet
  kRecordDamaged,     // not a record, or another patch's under this one's name
  kRecordUnreadable,  // could not be read: `why` says what stood in the way
};

/// This patch's identity: the first bytes of the program's seal, or zeros
/// for a program that carries none.
void OwnIdentity(unsigned char out[kDigestSize]);

/// This patch's record's name, terminated, in `out` (kRecordNameSize bytes).
void RecordName(char* out);

/// Writes to `out` (`size` bytes) the name beside the backup `backup` under
/// which this patch keeps what stood there before its first change of the
/// backup's file (another program's backup, the player's, another patch's):
/// the backup's name and ".zq-kept-" with 16 hexadecimal digits of the
/// patch identity, cut to fit as the names beside a file are. False when
/// it does not fit.
bool KeptName(const char* backup, char* out, int size);

/// Reads this patch's record, to add to it (the patcher) or to look names
/// up in it (the take-back). `*why` gets the host's reason when unreadable.
RecordState ReadRecord(int* why);

/// The entry that says what stood at the file `name` (UTF-8, `length`
/// bytes, letter case ignored) before the patch, from the record read (a
/// folder's entry is none of a file's): the latest entry
/// of the patch's own doing, else the first that found the patch's content
/// there already; null when the record has none.
const RecordEntry* FindInRecord(const char* name, int length);

/// Whether some run of the patch found `name` (letter case ignored) holding
/// `size` bytes of digest `digest` (and, for the map, window digest
/// `window_digest`; null for a file) and replaced it: a backup holding that
/// is the patch's own.
bool SavedByPatch(const char* name, int length, long long size, const unsigned char* digest,
                  const unsigned char* window_digest);

/// The `n`th (from 0) entry the record read holds, whatever its name, in
/// the order written; null past the last.
const RecordEntry* RecordEntryAt(int n);

/// Adds an entry to the segment in hand; false when it has no room left
/// (commit it, then add again).
bool AddToRecord(const RecordEntry& entry);
/// Puts the segment in hand at the record's end, on disk, the record made
/// when there is none; true when it is on disk (or holds nothing). The
/// segment is then empty either way. `*why`, when given, gets the host's
/// reason when it is not on disk. With `by_next_change`, the segment may
/// wait for the flush that the next ReplaceFiles makes before its first
/// change.
bool CommitRecord(int* why = nullptr, bool by_next_change = false);

/// The most room the record may take on disk beyond what it takes now, for
/// `entries` more entries whose names have `name_bytes` bytes in all, each
/// in a segment of its own, and the record written anew beside itself
/// (where a disk cannot make a file longer in place); after ReadRecord.
long long RecordRoom(long long entries, long long name_bytes);

/// Whether this run made the record (there was none before).
bool RecordBegunThisRun();

/// Removes the record, its name, once everything it describes is undone
/// (or nothing it describes was done); false when it stays.
bool RemoveRecord();

}  // namespace zq

#endif
