// A host that lives in memory and records every effect, in order, so a test
// can assert exactly what the program attempted. Linked only into unit tests.
#ifndef ZQ_PLATFORM_PLATFORM_FAKE_H
#define ZQ_PLATFORM_PLATFORM_FAKE_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

struct Node {
  bool directory = false;
  bool read_only = false;
  bool link = false;  // a symbolic link showing `data`, or nothing when
  bool nowhere = false;  // it leads nowhere
  int links = 1;      // names of its content, this one included
  std::string data;
};

/// The file system, by path exactly as the program gives it; "" is the
/// working directory and always exists.
extern std::map<std::string, Node> files;
/// Every effect attempted, in order:
///   "mkdir a\b"            a directory created (or attempted)
///   "new x"                x's new content written beside it
///   "save x -> x.bak"      x's backup written beside x.bak
///   "flush"                what was written so far is on disk
///   "place x"              x's new content and its backup moved into place
///   "hold x", "let go x"   x held open for its change, and let go
///   "update x @5 3"        3 bytes of the held x written in place at offset 5
///   "copy x -> y"          the held x copied to the new file y (with
///                          " @5 3": 3 bytes at offset 5 in place of its own)
///   "place y -> x"         the program's own y moved to x, replacing it
///   "put back x <- x.bak"  x's backup made the file again (the backup gone)
///   "remove x"             x removed: the patch had added it
///   "rmdir a\b"            the empty folder a\b removed (or attempted)
///   "record"               the record of what the patch did written, on disk
///   "drop", "key"          type-ahead dropped, a key read
///   "lock", "unlock"       the lock of one run at a time asked for, and
///                          let go (its file removed) once it was taken
extern std::vector<std::string> effects;
/// Everything the program showed, and what it had shown at the last flush.
extern std::string screen;
extern std::string screen_at_flush;
/// Keys that ReadKey hands out; -1 once they are used up.
extern std::vector<int> keys;
/// Catalogue texts and payloads by number.
extern std::map<int, std::string> texts;
extern std::map<int, std::string> payloads;
/// Whether the program carries a seal: unless payloads holds one (104),
/// it is made, as the build makes it, from the other payloads and the texts
/// as they are when it is looked up (its identity all zeros).
extern bool sealed;
/// What ImageWhole answers: false for a program cut short.
extern bool image_whole;

/// Paths whose new content or in-place write fails, whose backup cannot be
/// made (by backup name), and whose move into place (or back), or removal
/// as an empty folder, fails.
extern std::set<std::string> failing_writes;
extern std::set<std::string> failing_copies;
extern std::set<std::string> failing_places;
/// What RunLock answers when the lock is asked for: kWhyNone (taken),
/// kWhyHeld (another run holds it), or what else stood in the way.
extern zq::host::Why run_lock;
/// Whether flushes fail: the disk cannot confirm what was written.
extern bool failing_flush;
/// Paths whose looks and reads cannot tell, and why.
extern std::map<std::string, zq::host::Why> unreadable;
/// Paths of ours that LeftoverMet hands out, as a host's listings met them.
extern std::vector<std::string> met;
/// The names SpellingOf has handed out: it keeps handing them out, gone
/// or not, as a host that lists a folder once does.
extern std::set<std::string> listed;
/// Whether an existing file cannot be made longer where it lies (as on
/// fusefat): a durable write past its end fails.
extern bool files_never_grow;

/// The disks: disk 0 holds the working folder, and each folder in `mounts`
/// (by path) lies on the disk it names, with what is below it. A disk's
/// free room goes down by what the program writes there, in whole blocks
/// (new contents, copies, and kept old contents where it has no links); a
/// write it has no room for fails with kWhyFull.
struct DiskSpace {
  long long free_bytes = 1LL << 40;
  long long block = 4096;
  bool links = true;   // old contents kept as second links, taking no room
  bool known = true;   // DiskRoom answers
};
extern std::vector<DiskSpace> disks;
extern std::map<std::string, int> mounts;
/// How many times DiskRoom was asked.
extern int room_queries;

/// The fallible step of a file's change (WriteNew, KeepOld,
/// FlushBatch, PlaceNew, HoldFile, ReadHeld, WriteHeld, CopyHeld, Place,
/// RemoveOwn, FlushChanges), counted from 0 in `steps`, that fails; -1 for
/// none.
extern int failing_step;
extern int steps;

/// Empties everything above.
void Reset();
/// Adds a file (and its directories) to the fake file system.
void AddFile(const std::string& path, const std::string& data, bool read_only = false);
void AddDirectory(const std::string& path);

}  // namespace fake

#endif
