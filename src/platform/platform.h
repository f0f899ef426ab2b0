// What the programs ask of the system, and nothing else: each call is one
// system call or close to it, and returns the system's answer as it is. What
// is done to a player's file (which calls, in which order, what an answer
// means) is decided above, once, for every system; see disk.h. Each system
// has one implementation, picked by the build, and the unit tests link a
// third: a disk in memory that decides nothing and fails where told.
//
// Text and paths given here are UTF-8. A path is relative to the working
// directory, '\' its only separator, "" the working directory itself, and
// names the disk's own spelling: the host maps it to its system as it
// stands, and never looks for another spelling.
#ifndef ZQ_PLATFORM_H
#define ZQ_PLATFORM_H

#include <stddef.h>

namespace zq {
namespace host {

// ---- The console --------------------------------------------------------

/// Prepares the console: text shown as written, interruptions noted (see
/// HoldInterruptions), the console put back as it was however the run ends.
void ConsoleBegin();
/// Puts the console back as ConsoleBegin found it, everything shown.
void ConsoleEnd();
/// Takes `size` bytes of UTF-8 text for standard output, in order.
void WriteText(const char* text, int size);
/// Shows everything WriteText took so far.
void ShowWritten();
/// Shows everything written, then drops the keys typed at a console or
/// terminal that no read has taken yet (from a pipe, every byte stays a key).
void DropTypeAhead();
/// Shows everything written, then reads one key press without echo and
/// without Enter: its code (0 to 255), or -1 when no more keys can come.
int ReadKey();

// ---- What the program carries -------------------------------------------

/// The bytes of embedded payload `number`, read-only and valid to the end of
/// the run, or null when there is none; `*size` receives the length only
/// when it is found.
const unsigned char* FindPayload(int number, int* size);
/// Catalogue text `number` as the program carries it: UTF-16 units, `*length`
/// of them, valid to the end of the run; null when the number has none.
const unsigned short* RawText(int number, int* length);
/// Whether the program's file still holds all of the image it was started
/// from (false for a copy cut short; true when the system cannot tell).
bool ImageWhole();
/// Lets the system drop the pages of the `size` bytes of a payload at
/// `data`: they come back from the program's file when read again.
void ReleasePayload(const unsigned char* data, int size);

// ---- Memory -------------------------------------------------------------

/// Reserves addresses for up to `size` bytes, none of them usable yet: the
/// start, `*reserved` the bytes granted (less where the system grants less),
/// or null.
char* ReserveMemory(size_t size, size_t* reserved);
/// Makes the `size` bytes at `at` (inside a reservation, on a page boundary)
/// usable, zeros; false when the system gives no more.
bool CommitMemory(char* at, size_t size);

// ---- Interruptions (Ctrl-C, a closed console, a termination signal) -----

/// While held, an interruption is only noted; unheld, one that comes ends
/// the run at once, as EndInterrupted does. One noted under a hold waits for
/// the program to call EndInterrupted.
void HoldInterruptions(bool hold);
/// Whether an interruption came (and was noted) since the run began.
bool InterruptionCame();
/// Ends the run as interrupted: what was written shown, the name given to
/// RemoveWhenInterrupted removed, the console put back, the process ended
/// as the interruption asks.
[[noreturn]] void EndInterrupted();
/// The name EndInterrupted (or an interruption that ends the run at once)
/// removes first; null for none. The text is kept.
void RemoveWhenInterrupted(const char* path);
/// Waits `ms` milliseconds, or less when an interruption comes (noted, not
/// ending the run): the milliseconds it waited by the system's clock (more
/// than asked on a loaded machine), or -1 when an interruption came.
int Pause(int ms);

// ---- Names and files ----------------------------------------------------

/// What the system said stood in the way.
enum Why {
  kWhyNone,         // nothing: done
  kWhyHeld,         // another program holds the file, or its lock
  kWhyDenied,       // the account may not do that (permissions, read-only)
  kWhyFailed,       // the disk or the system failed
  kWhyFull,         // the disk (or the account's share of it) has no room left
  kWhyMissing,      // no such name, or no such folder on the way
  kWhyExists,       // something stands at the name
  kWhyLink,         // a link stands at the name, and it was not followed
  kWhyNotEmpty,     // the folder holds something
  kWhyUnsupported,  // this disk or system cannot do that
  kWhyTooLong,      // the system names nothing so long
};

/// What a name is.
enum Type { kTypeNone, kTypeFile, kTypeFolder, kTypeLink, kTypeOther };

/// What StatOf and StatOpen tell.
struct Stat {
  Type type;
  long long size;           // a file's length in bytes
  int links;                // the names of a file's content, this one included
  bool read_only;           // marked read-only (no write permission at all)
  bool at_own_name;         // the file lies at its own name in its folder:
                            // not reached through a link at the name, nor
                            // (Windows) shown there by a link of the system below
  unsigned long long disk;  // which disk holds it,
  unsigned long long id;    // and which file it is there
};

/// A file or folder the program holds open; -1 for none.
typedef int File;

/// Ways to open a name, combined.
enum OpenFlags {
  kOpenRead = 1,          // to read
  kOpenWrite = 2,         // to write
  kOpenFollow = 4,        // through a link at the name (else kWhyLink)
  kOpenCreate = 8,        // made when missing
  kOpenNew = 16,          // made, and kWhyExists when anything stands at the name
  kOpenUnnamed = 32,      // a new file without a name, in the folder `path`
  kOpenDenyWriters = 64,  // no other program may write it while it is open,
                          // where the system can promise that
};

/// Tells what stands at `path`, never following a link at it: kTypeNone,
/// with kWhyNone, where nothing does (nor any folder on the way).
Why StatOf(const char* path, Stat* out);
/// Tells what the file open as `file` is.
Why StatOpen(File file, Stat* out);
/// Opens `path` as `flags` (OpenFlags) ask; never blocks on what is not a
/// regular file, and never makes a terminal the program's. A file made is
/// readable and writable by everyone the creation mask allows.
Why Open(const char* path, int flags, File* out);
/// Reads up to `size` bytes at `offset`: `*got` of them, 0 at the end.
Why Read(File file, long long offset, unsigned char* out, int size, int* got);
/// Writes all `size` bytes at `offset`.
Why Write(File file, long long offset, const unsigned char* data, int size);
/// Makes the file `size` bytes long.
Why Truncate(File file, long long size);
/// Puts what was written to the file, and its length, on disk.
Why Sync(File file);
/// Closes it; the answer says whether everything written made it.
Why Close(File file);
/// Gives the file `to` the owner, permissions and attributes of `from`,
/// where the system and the account allow.
Why CopyAttributes(File from, File to);
/// Takes the read-only mark off the file at `path` (not through a link).
Why MakeWritable(const char* path);
/// Whether this account may write the file at `path` (through a link).
Why MayWrite(const char* path);
/// Locks the first byte of the open file against other programs' locks,
/// until it is closed: kWhyHeld when another holds it.
Why Lock(File file);

/// Gives the unnamed file `file` the free name `path`.
Why NameFile(File file, const char* path);
/// Moves `from` to `to` in one step: over what stands there when `replace`,
/// else only while `to` is free. A link is moved itself.
Why Rename(const char* from, const char* to, bool replace);
/// Swaps what stands at `from` and at `to`, both there, in one step (a link
/// is moved itself); kWhyUnsupported where the disk cannot.
Why Exchange(const char* from, const char* to);
/// Gives the file at `from` (not through a link) the second name `to`.
Why Link(const char* from, const char* to);
/// Removes the name `path` (a link itself, never what it leads to).
Why Remove(const char* path);
/// Makes the folder `path`.
Why MakeFolder(const char* path);
/// Removes the empty folder `path` (never through a link).
Why RemoveFolder(const char* path);

/// Opens the folder `path` to list it, through a link at the name: a folder
/// the game reaches through a link is listed where it lies.
Why OpenListing(const char* path, File* out);
/// Fills `out` with the next names of the listing, each as one byte of its
/// Type (kTypeNone where the listing does not say), the name as the disk
/// spells it, and a NUL; `*got` bytes, 0 past the last. A name longer than
/// `size` allows is never split: `size` of 1024 holds any. Read 4096 bytes
/// or more at a time: some FUSE disks lose names when asked for less.
Why ReadListing(File listing, char* out, int size, int* got);

// ---- Disks --------------------------------------------------------------

/// What a disk is and can do.
struct DiskFacts {
  unsigned long long id;  // the same for every folder on that disk (Stat.disk)
  bool links;             // a file can have a second name, kept as such
  bool unnamed_files;     // kOpenUnnamed works there
  bool flushes_whole;     // FlushDisk puts every file's content and every
                          // name written there on disk, and says so
  bool flushes_files;     // Sync puts a file on disk (on some FUSE disks
                          // FlushDisk does not reach it)
  bool flushes_folders;   // FlushFolder puts a folder's names on disk
  bool ignores_case;      // names that differ in letter case are one (false
                          // where the host cannot tell)
  bool exchanges;         // Exchange works there
};
/// What the disk holding the folder `folder` is and can do.
Why DiskOf(const char* folder, DiskFacts* out);
/// The bytes an account without special rights may still write on the disk
/// holding `folder`, and the size of the blocks it gives files.
Why DiskRoom(const char* folder, long long* free_bytes, long long* block_size);
/// Puts everything written on the disk holding `folder` on it.
Why FlushDisk(const char* folder);
/// Puts the names made and removed in `folder` on disk.
Why FlushFolder(const char* folder);
/// How many files the program may hold open at once.
int OpenFilesAllowed();

}  // namespace host
}  // namespace zq

#endif
