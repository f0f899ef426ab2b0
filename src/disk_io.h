// Reading, writing, copying and comparing whole files through the host's
// primitives, a chunk at a time; each call tries a step again while another
// program holds the file for a moment (interruption.h).
#ifndef ZQ_DISK_IO_H
#define ZQ_DISK_IO_H

#include "platform/platform.h"

namespace zq {
namespace disk {

/// The reasons a caller is told: the host's finer answers (a link, a name
/// taken, a folder missing...) are failures to it.
host::Why Told(host::Why why);

/// Opens `path` as host::Open does, moves a name as host::Rename does,
/// removes one as host::Remove does, each tried again while another program
/// holds it for a moment; `*cut`, when asked, says whether an interruption
/// cut that wait short.
host::Why OpenFile(const char* path, int flags, host::File* out, bool* cut = nullptr);
host::Why MoveName(const char* from, const char* to, bool replace);
host::Why RemoveName(const char* path);
/// Reads `size` bytes at `offset`, or as many as there are: `*got`.
host::Why ReadFully(host::File file, long long offset, unsigned char* out, int size, int* got);
/// Copies all of `from` (from its start) into `to` at its start; `*length`
/// gets the bytes copied.
host::Why CopyContent(host::File from, host::File to, long long* length);
/// Whether `a` and `b` hold the same `size` bytes, a block of words at a
/// time: a C library's comparison may go byte by byte, which costs a rerun
/// over large files more than reading them.
bool SameBytes(const unsigned char* a, const unsigned char* b, long long size);
/// Whether the open files hold the same bytes: 1, 0, or -1 when a read
/// failed.
int SameContent(host::File a, host::File b);
/// Reads the open file of `size` bytes once: the `window_size` bytes at
/// `window_offset` into `window` (zeros past its end) and, unless
/// `window_only`, the digest of every other byte in order into `digest`.
host::Why ReadLooking(host::File file, long long size, long long window_offset, unsigned char* window,
                      int window_size, unsigned char* digest, bool window_only);

/// Writes to `out` (`out_size` bytes) the path of the name beside `leaf` in
/// `dir` with `suffix` (one of leftovers.h's), as every program forms it;
/// false when no disk names it.
bool BesideName(const char* dir, const char* leaf, const char* suffix, char* out, int out_size);
/// Opens a fresh file of the program's own at `path`: whatever a stopped run
/// left at that name (a file, a link) is removed rather than opened, so
/// nothing is ever written through it; a folder there makes it fail.
host::Why CreateOwn(const char* path, host::File* out);

/// Takes the file LookAt kept open as `opened`, with what StatOpen said of
/// it: false when there is none.
bool TakeOpened(int opened, host::File* file, host::Stat* st);
/// Forget the batch and the held file (see BeginRun).
void ForgetBatch();
void ForgetHeld();

/// A chunk for reads and copies: one at a time, on the main thread.
const int kChunkSize = 1 << 20;
extern unsigned char g_chunk[kChunkSize];

}  // namespace disk
}  // namespace zq

#endif
