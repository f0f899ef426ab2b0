// The host operations the patcher needs, and nothing else. The program's own
// code calls only these and the C library; each operating system has one
// implementation, picked by the build, and the unit tests link a recording fake.
//
// Every path given here is in the installation's own form: relative to the
// working directory, '\' as the only separator. The host maps it to its file
// system (on a case-sensitive disk, an existing name that differs only in
// ASCII letter case is the one used).
#ifndef ZQ_PLATFORM_H
#define ZQ_PLATFORM_H

namespace zq {
namespace host {

/// Suffix of the name under which a file's new content is written before it
/// is moved into place; a name ending in it is never a game file.
extern const char kPartSuffix[];

/// Prepares the console for the run: narrow text readable as written,
/// interrupting signals that leave the terminal as it was.
void ConsoleBegin();
/// Puts the console back as ConsoleBegin found it.
void ConsoleEnd();
/// Flushes standard output, then reads one key press without echo and
/// without Enter; returns its first byte (0 to 255), or -1 when no more keys
/// can come.
int ReadKey();

/// The bytes of embedded payload `number` (type "CUSTOM"), read-only and valid
/// to the end of the run, or null when there is none; `*size` receives the
/// length only when the payload is found.
const unsigned char* FindPayload(int number, int* size);
/// Copies catalogue text `number` into `out` as narrow NUL-terminated text of
/// at most `out_size - 1` bytes (the empty text when the number has none);
/// returns the number of bytes copied.
int LoadText(int number, char* out, int out_size);

enum CopyResult { kCopied, kNoSource, kCopyFailed };
/// Gives `to` the whole content of the existing file `from`, replacing a file
/// of that name; `to` is never left half-written.
CopyResult CopyFile(const char* from, const char* to);
/// As CopyFile, for a `from` that the caller is about to replace whole with
/// BeginReplace: `to` may share `from`'s bytes instead of copying them. When
/// that replacement does not happen, `to` is made a copy of its own.
CopyResult CopyFileForReplace(const char* from, const char* to);
/// Creates the one directory `path` with default access rights; false when
/// something of that name exists or its parent is missing.
bool MakeDirectory(const char* path);

/// Opens the existing regular file `path` for update in place (never creates
/// or truncates); returns a handle, or -1. `*length` receives its size.
int OpenForUpdate(const char* path, long long* length);
/// Writes `size` bytes at `offset` of a file opened for update; false when
/// any of them did not reach the file.
bool WriteAt(int file, long long offset, const void* data, int size);
/// Closes a file opened for update; false when the close reported a failure.
bool CloseFile(int file);

/// Starts a new content for `path`, written beside it; returns a handle, or
/// -1 when `path` cannot be written (read-only, a directory, no parent).
int BeginReplace(const char* path);
/// Appends `size` bytes to a new content; false when they did not all land.
bool WriteAll(int file, const void* data, int size);
/// Moves a complete new content into place, keeping the permission bits of
/// the file it replaces; false leaves `path` as it was.
bool CommitReplace(int file);
/// Drops a new content that will not be committed; `path` stays as it was.
void AbandonReplace(int file);

}  // namespace host
}  // namespace zq

#endif
