// A disk in memory under the seam's primitives (platform.h), for the unit
// tests: it stores what it is given, answers as a disk would, records every
// call, and fails where a test tells it to. It decides nothing: what a call
// means for a player's file is decided above the seam, and tested there.
//
// Where the seam leaves an answer open (Remove of a folder, a name on the
// way that is a file), the fake answers kWhyFailed. Names on the way are
// taken as they are written: a link in the middle of a path is not followed.
#ifndef ZQ_PLATFORM_PLATFORM_FAKE_H
#define ZQ_PLATFORM_PLATFORM_FAKE_H

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

// ---- The disk ------------------------------------------------------------

/// What stands at a name.
struct Node {
  zq::host::Type type = zq::host::kTypeFile;  // kTypeOther: a FIFO
  std::string data;        // a file's content (the same in each of its names)
  std::string target;      // a link's: the path it holds, from its folder
  bool read_only = false;  // a file's or folder's read-only mark
  int links = 1;           // a file's names, this one included
  unsigned long long id = 0;  // which file it is: a file's names share it
                              // (0: the fake gives it one when first met)
};

/// The names, by path exactly as the program gives it ("" is the working
/// folder and always stands). A test may change a node in place; a file's
/// other names (same id) follow writes through the seam, not such changes.
extern std::map<std::string, Node> files;

/// The disks: disk 0 holds the working folder, and each folder in `mounts`
/// (by path) lies on the disk it names, with what is below it. Writes take
/// room in whole blocks as a file grows (gives it back as it shrinks, or
/// goes), and fail with kWhyFull, having done nothing, where there is none.
/// Stat.disk and DiskFacts.id are the disk's number.
struct DiskSpace {
  long long free_bytes = 1LL << 40;
  long long block = 4096;
  bool known = true;  // DiskRoom answers (else kWhyUnsupported)
  // What DiskOf says, and what the fake does by it: no Link without links,
  // no kOpenUnnamed without unnamed_files, kWhyUnsupported from FlushDisk,
  // Sync and FlushFolder without their flushes_*, lookups ignoring ASCII
  // case with ignores_case, kWhyUnsupported from Exchange without exchanges.
  zq::host::DiskFacts facts = {0, true, true, true, true, true, false, false};
};
extern std::vector<DiskSpace> disks;
extern std::map<std::string, int> mounts;
/// How many times DiskRoom was asked.
extern int room_queries;
/// Whether the account may write any file, as root may: MayWrite then says
/// yes whatever the file's read-only mark.
extern bool writes_anything;
/// What OpenFilesAllowed answers; Open fails (kWhyFailed) with this many open.
extern int open_files_allowed;

/// Adds a file (and the folders above it), as laid on the disk before the
/// run: on disk for good (PowerCut keeps it).
void AddFile(const std::string& path, const std::string& data, bool read_only = false);
void AddDirectory(const std::string& path);
/// A symbolic link at `path` holding `target` (relative to its folder; a
/// target that leads nowhere makes a dangling link).
void AddLink(const std::string& path, const std::string& target);
void AddFifo(const std::string& path);
/// A second name of the file at `path`, as Link makes it.
void AddHardLink(const std::string& path, const std::string& second);
void SetReadOnly(const std::string& path, bool read_only = true);
/// The content at `path`, through links; "<none>" where no file is.
std::string ContentAt(const std::string& path);

// ---- What a power cut leaves ----------------------------------------------

/// The disk as a power cut now would leave it: each name as of its folder's
/// last flush (FlushFolder, or FlushDisk of its disk), each file's content
/// as of its last Sync (or FlushDisk); "" for a file never synced. What the
/// Add* helpers lay is there at once.
extern std::map<std::string, Node> on_disk;
/// Whether `path` stands on disk as it stands now (name, kind and content).
bool Durable(const std::string& path);
/// Makes everything as it stands now durable, as a test's own laying.
void Settle();
/// The power goes: `files` becomes `on_disk` (names whose folder is gone
/// go too); open files, locks, listings and unnamed files are gone. The
/// room taken stays as it was.
void PowerCut();

// ---- What the program did --------------------------------------------------

/// Every call to the disk and the console, in order, one line each:
///   "stat a\b"                      StatOf
///   "stat-open a\b"                 StatOpen (files by the name they were
///                                   opened at; unnamed ones as "a\(unnamed)"
///                                   until NameFile names them)
///   "open a\b read write follow create new unnamed deny-writers"
///                                   Open, with the flags it was given
///   "read a\b @0 5", "write a\b @0 5", "truncate a\b 5"
///   "sync a\b", "close a\b", "lock a\b"
///   "copy-attributes a -> b", "writable a" (MakeWritable), "may-write a"
///   "name-file a\b"                 NameFile, the name given
///   "rename a -> b", "rename! a -> b" (replacing), "link a -> b"
///   "remove a", "mkdir a", "rmdir a"
///   "list a" (OpenListing), "list-read a" (ReadListing)
///   "disk-of a", "room a" (DiskRoom), "flush-disk 0" (by disk number),
///   "flush-folder a"
///   "show", "drop", "key"           ShowWritten, DropTypeAhead, ReadKey
///   "pause 500", "end-interrupted"
/// (WriteText goes to `screen`; memory, payloads, texts and the
/// interruption flags are not recorded.)
extern std::vector<std::string> calls;
/// calls.size(), to read the calls since with CallsSince.
size_t Mark();
std::vector<std::string> CallsSince(size_t mark);
/// Whether a call since `mark` was `line`, or began with `line` and a
/// space ("open x" matches "open x read"; "write x @0" any size there).
bool Called(const std::string& line, size_t since = 0);

// ---- Faults ----------------------------------------------------------------
// A call that fails is recorded, answers the Why given and does nothing
// else (but Close, which closes the file whatever it answers, as systems
// do); ReadKey answers -1. Calls that answer nothing (show, drop, pause,
// end-interrupted) ignore faults.

/// The call `n` calls from now (0: the next) fails with `why`.
void FailNthCall(int n, zq::host::Why why);
/// Calls of operation `op` (the first word of the line: "rename!" is not
/// "rename") that name `path` (any of their paths; "" any call of `op`)
/// fail with `why`: the next `times` of them, or all of them (-1).
void FailCalls(const std::string& op, const std::string& path, zq::host::Why why, int times = -1);
void ClearFaults();
/// Run before each call with the index it will have in `calls` and its
/// line, before any fault is applied: a test plants or changes names
/// between two calls here (through `files`, the Add* helpers or the seam
/// itself, whose calls from the hook are neither recorded nor hooked).
extern std::function<void(size_t index, const std::string& line)> before_call;

// ---- The console, the program's payloads, interruptions ---------------------

/// Everything the program wrote, and what had been shown at the last
/// ShowWritten (or DropTypeAhead, ReadKey, the end of the run).
extern std::string screen;
extern std::string screen_at_flush;
/// Keys that ReadKey hands out; -1 once they are used up.
extern std::vector<int> keys;
/// Catalogue texts in UTF-8 (RawText hands them up as UTF-16), and
/// payloads, by number.
extern std::map<int, std::string> texts;
extern std::map<int, std::string> payloads;
/// Whether the program carries a seal: unless payloads holds one (104),
/// it is made, as the build makes it, from the other payloads and the texts
/// as they are when it is looked up (its identity all zeros).
extern bool sealed;
/// What ImageWhole answers: false for a program cut short.
extern bool image_whole;

/// What EndInterrupted throws, as does an interruption that comes while
/// none is held: the run ends there. A test catches it where it called the
/// program's code (EXPECT_THROW(..., fake::Ended)); the program's own code
/// has no destructors for the unwinding to skip.
struct Ended {};
/// An interruption comes: noted while held, else the run ends (Ended).
void Interrupt();
/// Whether interruptions are held now; the name EndInterrupted removes.
extern bool interruptions_held;
extern std::string remove_when_interrupted;
/// What Pause was asked to wait, in all. Pause never waits: it answers
/// false when an interruption came during it (from the hook of its call).
extern long long paused_ms;
/// How many bytes CommitMemory still gives (it answers false past them).
extern long long memory_left;

/// What a run may change of the disk and the console, kept to be laid again
/// (Restore): a test runs the program's code on the disk as it laid it, then
/// looks at what the run left, then starts again from where it was.
std::shared_ptr<void> Save();
void Restore(const std::shared_ptr<void>& saved);
/// Empties everything above: one empty disk 0, no faults, no hook.
void Reset();

}  // namespace fake

#endif
