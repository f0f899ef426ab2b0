#include "quorpatch.h"

#include "archive.h"
#include "misc.h"
#include "platform/platform.h"
#include "resources.h"

namespace zq {

namespace {

// Entries are decoded into static storage: the name buffer is large and the
// stage runs once.
Entry entry;

// Writes one entry's file; true once its new content is in place.
bool ExtractEntry(Entry* e) {
  if (!IsSafeName(e->name, e->name_length)) return false;
  CreateDir(e->name);
  // A file that exists and cannot be saved first is not replaced.
  if (BackupBeforeReplace(e->name) == kBackupFailed) return false;
  int file = host::BeginReplace(e->name);
  if (file < 0) return false;
  if (!host::WriteAll(file, e->data, e->size)) {
    host::AbandonReplace(file);
    return false;
  }
  return host::CommitReplace(file);
}

}  // namespace

void apply_quorpatch() {
  int length = 0;
  const unsigned char* archive = OpenResource(101, length);
  if (archive == nullptr) length = 0;
  int extracted = 0;

  LineBreaker();
  int count = ReadEntryCount(archive, length);
  SayNumbers(14, count, 0, 1);
  int cursor = 4;
  for (int index = 1; index <= count; ++index) {
    // An entry that runs past the archive's end is not written, nor is
    // anything after it: the totals show the shortfall.
    if (!ReadEntry(archive, length, &cursor, &entry)) break;
    if (ExtractEntry(&entry)) {
      SayText(15, entry.name);
      ++extracted;
    } else {
      SayText(16, entry.name);
    }
  }
  SayNumbers(17, extracted, count, 2);
}

}  // namespace zq
