// The program's own names, suffixes and limits, in one place: every part of
// the program, and every program of either system, forms and judges them
// from here.
#ifndef ZQ_OWN_NAMES_H
#define ZQ_OWN_NAMES_H

namespace zq {

/// The name buffer: a stored name is read into it whole up to
/// kLongestStoredName bytes, and cut there.
const int kNameBufferSize = 2048;
const int kLongestStoredName = kNameBufferSize - 1;
/// The most name bytes an entry may hold and still be written: with ".bak"
/// and its terminator, its backup name fills the name buffer.
const int kLongestEntryName = kNameBufferSize - 5;
/// Room for the UTF-8 form of any stored name and its terminator: each
/// stored byte becomes at most three.
const int kUtf8PathSize = 3 * kNameBufferSize;
/// The most bytes of UTF-8 one component of a path may have on the disks
/// players use, either system's; a file's own name leaves room for ".bak"
/// within it.
const int kLongestName = 255;

/// What a file's name gets appended for the name of its backup copy.
const char kBackupSuffix[] = ".bak";

/// Suffix of the names under which new content and new backups are written
/// before they are moved into place; a name ending in it is never a game
/// file, so no entry may have it.
const char kPartSuffix[] = ".zq-part";
/// After a backup's name: a complete copy of its file's old content,
/// waiting for the file to be replaced.
const char kKeptSuffix[] = ".ready.zq-part";
/// After a backup's name: a copy on its way to kKeptSuffix, or to the
/// backup itself.
const char kCopySuffix[] = ".copy.zq-part";
/// After a file's name: its new content, written beside it to swap names
/// with it in one step, after which the name holds the old content until it
/// becomes the backup. Not a kPartSuffix name: programs that take any such
/// name for unfinished never remove it, whatever it holds by then.
const char kSwapSuffix[] = ".zq-swap";

/// The record's name is kRecordPrefix, 16 hexadecimal digits of the patch
/// identity, then kRecordSuffix.
const char kRecordPrefix[] = "zelQuorlamPatch-";
const char kRecordSuffix[] = ".zq-record";
const int kRecordNameSize = sizeof kRecordPrefix - 1 + 16 + sizeof kRecordSuffix;

/// The game folder's lock of one run at a time: the same file for every
/// patch, on both systems. Like the record, no archive entry may end in its
/// suffix.
const char kRunLockSuffix[] = ".zq-lock";
const char kRunLockName[] = "zelQuorlamPatch.zq-lock";

}  // namespace zq

#endif
