#include "takeback.h"

#include "archive.h"
#include "misc.h"
#include "names.h"
#include "platform/platform.h"
#include "resources.h"
#include "takeback_record.h"
#include "wynpatch.h"

namespace zq {

namespace {

// Static storage: an entry holds a name buffer of its own.
Entry entry;

// Tells how one file ended; returns whether it is now as before the patch.
bool Report(host::TakeBack outcome, const char* shown) {
  switch (outcome) {
    case host::kPutBack:
      SayText(kMsgPutBack, shown);
      return true;
    case host::kRemovedNew:
      SayText(kMsgRemovedNew, shown);
      return true;
    case host::kAsBefore:
      SayText(kMsgAsBefore, shown);
      return true;
    case host::kChangedSince:
      SayText(kMsgChangedSince, shown);
      return false;
    case host::kTakeBackFailed:
      break;
  }
  SayText(kMsgCannotTakeBack, shown);
  return false;
}

// Takes one recorded file back; returns whether it is now as before.
bool TakeBackEntry(const Entry& e) {
  char name[kUtf8PathSize];
  char backup[kUtf8PathSize + 4];
  Written written;
  // The patch never writes a name it refuses: such a record entry (a build
  // that skipped its checks) is told, and nothing touches the disk.
  if (!ReadWritten(e, &written) || !IsSafeName(e.name, e.name_length) ||
      !NameToUtf8(e.name, name, sizeof name) || !BackupName(name, backup, sizeof backup)) {
    if (!NameToUtf8(e.name, name, sizeof name)) name[0] = '\0';
    MakeShowable(name);
    SayText(kMsgCannotTakeBack, name);
    return false;
  }
  host::TakeBack outcome = host::TakeBackFile(name, backup, written.size, written.digest);
  MakeShowable(name);
  return Report(outcome, name);
}

}  // namespace

void take_back_patch() {
  int length = 0;
  const unsigned char* record = OpenResource(103, length);
  if (record == nullptr) length = 0;
  int block_size = 0;
  const unsigned char* block = OpenResource(100, block_size);

  LineBreaker();
  int count = ReadEntryCount(record, length);
  if (count < 0) count = 0;
  // The files, then the map, as many lines as the count says.
  SayNumbers(kMsgTakingBackCount, count + 1, 0, 1);
  int as_before = 0;
  int cursor = kCountSize;
  for (int index = 1; index <= count; ++index) {
    if (!ReadEntry(record, length, &cursor, &entry)) break;
    as_before += TakeBackEntry(entry);
  }

  const char* map = kCorrectionTarget;
  char map_backup[sizeof kCorrectionTarget + 4];
  BackupName(map, map_backup, sizeof map_backup);
  if (block == nullptr) {
    SayText(kMsgCannotTakeBack, map);
  } else {
    as_before += Report(host::TakeBackBlock(map, map_backup, kCorrectionOffset, block, block_size), map);
  }
  // As in the patch: the totals are the player's word that it is all on
  // disk.
  if (!host::Flush()) {
    SayOr(kMsgNotOnDisk, 0);
    as_before = 0;
  }
  SayNumbers(kMsgTakeBackTotals, as_before, count + 1, 2);
}

}  // namespace zq
