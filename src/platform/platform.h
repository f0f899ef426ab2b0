// The host operations the patcher needs, and nothing else. The program's own
// code calls only these and the C library; each operating system has one
// implementation, picked by the build, and the unit tests link a recording fake.
//
// Text and paths given here are UTF-8. A path is relative to the working
// directory with '\' as the only separator; the host maps it to its file
// system (where the disk tells letter case apart, an existing name that
// differs only in case, accented letters included, is the one used, an exact
// spelling first).
//
// A file change is one operation with one outcome: a player's file is either
// as it was, or wholly new with its old content saved beside it. Nothing is
// carried from one call to the next but what is on the disk.
#ifndef ZQ_PLATFORM_H
#define ZQ_PLATFORM_H

namespace zq {
namespace host {

/// Prepares the console for the run: text shown as written, interrupting
/// signals (Ctrl-C, a closed window) that leave the console as it was.
void ConsoleBegin();
/// Puts the console back as ConsoleBegin found it, everything shown.
void ConsoleEnd();
/// Shows `size` bytes of UTF-8 text on standard output, in order.
void WriteText(const char* text, int size);
/// Shows everything written so far, then drops the keys typed at a console or
/// terminal that no read has taken yet (from a pipe, every byte stays a key).
void DropTypeAhead();
/// Shows everything written so far, then reads one key press without echo
/// and without Enter; returns its code (0 to 255), or -1 when no more keys
/// can come.
int ReadKey();

/// The bytes of embedded payload `number` (type "CUSTOM"), read-only and valid
/// to the end of the run, or null when there is none; `*size` receives the
/// length only when the payload is found.
const unsigned char* FindPayload(int number, int* size);
/// Copies catalogue text `number` into `out` as UTF-8 of at most
/// `out_size - 1` bytes and a NUL, never a character cut in two (the empty
/// text when the number has none); returns the number of bytes copied.
int LoadText(int number, char* out, int out_size);

/// Creates the one directory `path` with default access rights; false when
/// something of that name exists or its parent is missing.
bool MakeDirectory(const char* path);

/// How the change of one file ended.
enum Change {
  kChangedWithBackup,  // the file is new, its old content is its backup
  kChangedNoBackup,    // there was no file: the new one stands alone
  kUnchanged,          // the file and any older backup are exactly as they were
};

/// One file to be given a new content, whole.
struct Replacement {
  const char* path;
  const char* backup;  // where the old content goes: `path` + ".bak"
  const unsigned char* data;
  int size;
  Change outcome;  // set by ReplaceFiles
};

/// Gives each file its new content, in order. An existing file's content
/// first becomes its backup, replacing an older backup in one step; a file
/// whose backup cannot be made, or that cannot be written, stays unchanged.
/// A file absent when looked at never replaces one that appeared since. All
/// new contents and copied backups reach the disk before any file changes;
/// no backup shares its storage with its file afterwards.
void ReplaceFiles(Replacement* files, int count);

/// How the in-place update of a file ended.
enum Update {
  kUpdated,         // saved as its backup, then written and on disk
  kUpdateNoFile,    // missing, or not open to writing (a backup may be made)
  kUpdateNoBackup,  // there, but its backup could not be made: untouched
  kUpdateTooShort,  // shorter than `offset` + `size`: untouched
  kUpdateFailed,    // a write failed: put back from its backup
};

/// Saves the existing file `path` as `backup` (replacing an older one in one
/// step), then writes `size` bytes at `offset` where the file lies, never
/// making it longer, and puts them on disk before returning.
Update UpdateInPlace(const char* path, const char* backup, long long offset,
                     const unsigned char* data, int size);

/// Puts everything this run changed on disk.
void Flush();

}  // namespace host
}  // namespace zq

#endif
