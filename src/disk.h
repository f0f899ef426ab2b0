// How the programs look at and change a game's files, decided once for
// every system above the host's primitives (platform/platform.h): what
// stands at a name and what that allows, the names written beside a file,
// link or copy, named or unnamed, what reaches the disk before what, and
// when an interruption may end the run. Nothing here follows a link to
// change what it leads to.
//
// Paths are UTF-8 with '\\' separators, relative to the working directory,
// as the archive gives them: each is resolved to the disk's own spelling
// (disk_names.h) before the host is asked.
#ifndef ZQ_DISK_H
#define ZQ_DISK_H

#include "digest.h"
#include "disk_names.h"
#include "platform/platform.h"

namespace zq {
namespace disk {

using host::Why;
using host::kWhyNone;
using host::kWhyHeld;
using host::kWhyDenied;
using host::kWhyFailed;
using host::kWhyFull;

/// What stands at a name, looked at without following a link.
enum Kind {
  kNothing,     // no such name
  kFile,        // a regular file inside the game folder
  kLink,        // a link, or (Windows) a name whose file lies elsewhere: never
                // written, moved or removed through
  kOther,       // a folder, a FIFO, a device
  kCannotTell,  // the system did not say: `why` tells what stood in the way
};

/// A name as LookAt found it.
struct Look {
  Kind kind;
  Why why;          // with kCannotTell
  long long size;   // for kFile, and for kLink when it shows a regular file
                    // (its content read through it); else -1
  unsigned char digest[kDigestSize];  // of that content outside the window
  int opened;       // with `keep_open`, the file still open for WriteNew
                    // (a regular file at its own name); else -1
};

/// Looks at `path` without following a link; for a regular file, or what a
/// link shows when that is one, reads its content once: its size, the
/// `window_size` bytes at `window_offset` into `window` (zeros past its
/// end), and, unless `window_only` (the digest then all zeros, nothing else
/// read), the digest (DigestBegin) of every other byte in order. With
/// `keep_open`, a regular file at its own name stays open for the batch's
/// WriteNew, as many as the files the program may hold open allow
/// (`opened`); CloseKeptOpen closes those no WriteNew took.
void LookAt(const char* path, long long window_offset, unsigned char* window, int window_size, Look* out,
            bool window_only = false, bool keep_open = false);

/// The file HoldFile holds, as it found it.
struct Held {
  Kind kind;        // kFile when held; else what stood there (a link to
                    // nothing, or to what is not a regular file, is kOther)
  Why why;          // with kCannotTell: why it could not be held
  long long size;   // with kFile
  bool shared;      // with kFile: its content has other names too (its name
                    // is a link, the content has other links, or it lies
                    // elsewhere): written where it lies, it changes there too
};

/// Holds the regular file at `path` (through a link at the name, to read
/// what it shows) open to reading and, unless `read_only`, to writing, no
/// other program writing it until LetGo; one file at a time. An
/// interruption that came before ends the run here, first.
void HoldFile(const char* path, bool read_only, Held* out);
/// Reads `size` bytes at `offset` of the held file into `out`; kWhyNone only
/// when all of them were read.
Why ReadHeld(long long offset, unsigned char* out, int size);
/// Writes `size` bytes at `offset` of the held file where it lies, on disk
/// before it returns.
Why WriteHeld(long long offset, const unsigned char* data, int size);
/// Writes the new file named `name` and `suffix` (shortened with a digest
/// where the disk holds no name so long; a leftover there is removed, never
/// written through): the held file's content, with `size` bytes of `data` at
/// `offset` in place of its own, on disk before it returns. It is the
/// program's own file: never read-only, whatever the held one is. Nothing of
/// it stays when it fails.
Why CopyHeld(const char* name, const char* suffix, long long offset, const unsigned char* data, int size);
/// Lets the held file go. An interruption that came while it was held waits
/// until what was done is told (the next Flush, HoldFile or key read); one
/// that cut a wait for another program short before anything of the
/// player's changed ends the run here, the refusal it caused being none.
void LetGo();
/// Moves the program's own file named `name` and `suffix` (as CopyHeld names
/// it) to `path` in one step, replacing what stands there unless it is a
/// folder: a link is replaced itself, what it leads to stays as it is.
/// The file stays where it was when the move fails.
Why Place(const char* name, const char* suffix, const char* path);
/// Removes the program's own file named `name` and `suffix`, if it is there.
Why RemoveOwn(const char* name, const char* suffix);
/// Puts every change made so far on disk, and nothing else; false when the
/// disk could not confirm it.
bool FlushChanges();

/// Outside a batch and a held file, an interruption that came since the
/// last change ends the run here.
void HonourInterruption();
/// Whether the regular file `path` (never through a link) holds the bytes
/// `other` holds (through one): 1, 0 (also when `other` is missing), or -1
/// when that cannot be told.
int SameAs(const char* path, const char* other);

/// Moves the regular file `from` over `path` in one step (what `path` held
/// is gone), when both are still regular files inside the game folder and
/// neither is a link; on disk at the next Flush. An interruption waits
/// until the move is done.
Why MoveOver(const char* from, const char* path);

/// Moves the regular file `from` (never a link) to the free name `to` in one
/// step, never replacing what stands there; on disk at the next Flush.
Why MoveAside(const char* from, const char* to);

/// Removes the regular file `path` inside the game folder, never through a
/// link; on disk at the next Flush.
Why RemoveFile(const char* path);

/// Removes the folder `path` inside the game folder if it is empty, never through a link or a junction at its name, on disk at the next Flush; returns what stands there then: kNothing (removed, or nothing there), kOther (a folder that holds anything, a pipe, a device), kLink, kFile, or kCannotTell with `*why` when it could not be told or removed.
Kind RemoveFolder(const char* path, Why* why);

/// Reads the regular file `path` (never through a link) into `out`, at most
/// `size` bytes; returns how many, or -1 with `*look` telling why (kNothing,
/// kLink, kOther, kCannotTell, or kFile when longer than `size`).
long long ReadWhole(const char* path, unsigned char* out, long long size, Look* look);

/// Writes `size` bytes at `offset` of the regular file `path` (made when
/// missing, never through a link), cut off right after them, unless not
/// `cut`, where the disk can shorten a file; on disk, its name too, before
/// it returns, or, when `before_next_change`, before the next ReplaceFiles
/// changes a file (where the flush it makes serves it too).
Why WriteDurably(const char* path, long long offset, const unsigned char* data, int size,
                 bool before_next_change = false, bool cut = true);

/// What stands at a name, looked at without following a link.
struct Standing {
  Kind kind;       // kFile, kLink, kOther, kNothing, or kCannotTell (`why`)
  Why why;
  int links;       // for kFile: the names its content has, this one included
  bool read_only;  // for kFile: marked read-only (no write permission at all)
};
/// Tells what stands at `path`, never following a link, reading nothing.
void StandingOf(const char* path, Standing* out);
/// Takes the read-only mark off the regular file `path` (never through a
/// link), so that it can be replaced or removed where the system refuses that.
Why MakeWritable(const char* path);

/// With `hold`, takes the lock of one run at a time in the working directory: the file `name` there, made when missing and never through a link, held open and locked by the system to the end of the run (a killed run's lock goes with it); kWhyNone once taken, kWhyHeld while another run holds it, else what stood in the way. Without `hold`, or when the run ends on an interruption, removes that file while still holding it, then lets the lock go.
Why RunLock(const char* name, bool hold);

/// Whether the working directory holds a name that begins with `prefix` and
/// ends with `suffix`, letter case ignored.
bool HasNameLike(const char* prefix, const char* suffix);

/// Begins a batch of `count` new contents (slots 0 to `count` - 1): an
/// interruption that came before ends the run here, one that comes during
/// it waits until EndBatch. False when there is no memory for it.
bool BeginBatch(int count);
/// Whether an interruption came since BeginBatch.
bool Interrupted();
/// Whether the regular file `path` holds exactly the `size` bytes of `data`,
/// or, with `data` null, `size` bytes of the digest `digest` (the file, or
/// what a link at the name shows); false when that cannot be told.
bool Holds(const char* path, const unsigned char* data, int size, const unsigned char* digest = nullptr);
/// A new content that is not at hand, handed out a piece at a time once
/// `begin(source, at, size)` has started it (false: it cannot be had):
/// `next` gives the next piece's bytes and length, 0 once it has no more.
/// The content is whole only when the pieces came to its size.
struct Pieces {
  bool (*begin)(int source, int at, int size);
  int (*next)(const unsigned char** piece);
  int source;
  int at;
};
/// Writes the `size` bytes of `data` (or, with `data` null, of `pieces`) as
/// slot `slot`'s new content of `path`, beside it as `path` + kPartSuffix
/// (or, for a file not there yet, with no name until it is placed, where
/// the system can do that); on disk at the next FlushBatch. When
/// `replacing`, the new file takes the one at `path`'s owner, permissions
/// and attributes, and kWhyDenied says the account may not change that one
/// (read-only). Content that cannot be had whole is kWhyFailed. `opened`
/// is the file LookAt kept open at `path` (or -1): it is the file replaced,
/// its name not opened again, and it is closed here. With `by_swap`, where
/// the disk swaps two names in one step, it is written as `path` +
/// kSwapSuffix instead (Swapped then says so), to keep the old content by
/// that swap: nothing that stands at that name is removed.
Why WriteNew(int slot, const char* path, const unsigned char* data, int size, bool replacing,
             const Pieces* pieces = nullptr, int opened = -1, bool by_swap = false);
/// Closes the files LookAt kept open that no WriteNew took.
void CloseKeptOpen();
/// Whether slot `slot`'s new content was written to swap names with its file.
bool Swapped(int slot);
/// Keeps what the file at `path` holds now as the program's own file
/// `name` + `kept`, complete before it takes that name: a second link where
/// the disk has them, unless `path` is a link (`link`: what it shows is
/// kept), else a copy written as `name` + `copying` first; on disk at the
/// next FlushBatch. Fails when a folder stands at `name`, or anything at
/// `name` + `kept` (it is the settling's to deal with).
Why KeepOld(const char* path, bool link, const char* name, const char* copying, const char* kept);
/// Puts everything written since BeginBatch on disk, on every disk it went
/// to; false when any of them cannot confirm it (nothing may then change).
bool FlushBatch();
/// Gives slot `slot`'s new content the name `path`: in one step over the
/// file there when `replacing`, else only while the name is still free;
/// for a slot Swapped, by swapping names with the file there, whose old
/// content then lies at `path` + kSwapSuffix.
Why PlaceNew(int slot, const char* path, bool replacing);
/// Whether the disk refused the swap PlaceNew asked for slot `slot`: its
/// new content still waits beside the file, for a PlaceNew that moves it
/// over the file (replacing) once its old content is kept otherwise.
bool SwapRefused(int slot);
/// Swaps back the names PlaceNew swapped for slot `slot`: the file is as
/// it was, the new content beside it again (for DropNew).
Why UnplaceNew(int slot);
/// Lets slot `slot`'s new content of `path` go unplaced.
void DropNew(int slot, const char* path);
/// Ends the batch: an interruption that came during it waits until what
/// changed is told (the next Flush, HoldFile or key read ends the run).
void EndBatch();

/// Puts everything this run changed on disk; false when the disk could not
/// confirm it.
bool Flush();

/// Forgets everything the process learnt of the disks and of its run (the
/// names listed, the disks met, the lock, a held file, a batch, the holds
/// on interruptions), as a new run of the program starts. The programs run
/// once a process; the unit tests run many, each on a fresh disk whose
/// memory the cache's was taken from.
void BeginRun();

/// The disk that holds `path`'s folder (a folder that is a link to another disk followed; one not made yet lies on its nearest existing folder's disk), as a number from 0 that is the same for every path on that disk for the rest of the run; -1 when that cannot be told.
int DiskHolding(const char* path);
/// What stands at `path` as KeepOld would find it, nothing opened or read (its folder's listing tells where it can): 0 nothing, 1 a regular file or a link showing one, with `*bytes` what KeepOld takes on its disk to keep that content (0 for a second link, else the size of what the name shows), 2 anything else (a folder, a device, a link to nothing), -1 when that cannot be told.
int RoomToKeep(const char* path, long long* bytes);
/// The bytes an account without special rights may still write on disk `disk` (as DiskHolding numbers it), and the size of the blocks it gives files; false when the system does not say.
bool DiskRoom(int disk, long long* free_bytes, long long* block_size);

}  // namespace disk
}  // namespace zq

#endif
