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
  // replaced on branch record
  MakeShowable(name);
  SayText(kMsgCannotTakeBack, name);
  return false;
}

}  // namespace

void take_back_patch() {
  int length = 0;
  const unsigned char* record = OpenResource(103, length);
  if (record == nullptr) length = 0;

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
  // replaced on branch record
  SayText(kMsgCannotTakeBack, map);
  // As in the patch: the totals are the player's word that it is all on
  // disk.
  if (!host::Flush()) {
    SayOr(kMsgNotOnDisk, 0);
    as_before = 0;
  }
  SayNumbers(kMsgTakeBackTotals, as_before, count + 1, 2);
}

}  // namespace zq
