// The catalogue of messages and the embedded payloads.
#ifndef ZQ_RESOURCES_H
#define ZQ_RESOURCES_H

namespace zq {

/// The catalogue's messages by what they say (the texts are in the
/// catalogue; the comment gives the values each one takes).
enum Message {
  kMsgCancelled = 1,           // "Annulation du patch"
  kMsgBackupNotice = 2,        // every replaced file is saved as <file>.bak
  kMsgApplyQuestion = 3,       // apply the patch? o/n
  kMsgReadQuestion = 4,        // has the information above been read? o/n
  kMsgPressAKey = 5,           // "Appuyez sur une touche"
  kMsgSearching = 6,           // looking for the file to change: %s
  kMsgFileFound = 7,           // "Fichier trouvé"
  kMsgOneByteCorrected = 8,    // one byte corrected at offset %1
  kMsgBytesCorrected = 9,      // %1 bytes corrected at offset %1
  kMsgInformation = 10,        // the heading of the advice lines
  kMsgAdviceCaverns = 11,      // load a game before entering the caverns
  kMsgAdviceSavedGames = 12,   // games saved in the caves before the patch crash
  kMsgFileNotFound = 13,       // "Fichier non trouvé": the correction cannot go on
  kMsgExtractingCount = 14,    // %1 files to extract
  kMsgExtracted = 15,          // one file written: %s
  kMsgCannotWrite = 16,        // one file not written: %s
  kMsgTotals = 17,             // %i of %i files extracted
  kMsgAnswerKey = 18,          // its first letter is the yes key
  // Why the map cannot be corrected; a catalogue without these says 13.
  kMsgOtherVersion = 19,       // not the game version the patch is for
  kMsgReadOnly = 20,           // the file cannot be written: read-only
  kMsgInUse = 21,              // the file is held by another program
  kMsgTooShort = 22,           // too short to hold the block
  kMsgNoBackup = 23,           // its backup could not be made
  kMsgNotOnDisk = 24,          // the disk did not confirm the files (no fallback)
  kMsgDamaged = 25,            // this program is damaged: download it again (no fallback)
  kMsgRecordDamaged = 26,      // the patch's record %s is damaged or another's: nothing changed
  kMsgBusy = 27,               // another run is going on in this folder: patch again once it ends (no fallback)
  kMsgNoRoom = 28,             // %1 MB needed, %1 MB free: nothing changed (-> 23)
  kMsgDiskFull = 29,           // one file not written, the disk full: %s (-> 16)
  // The take-back program's own texts.
  kMsgTakeBackNotice = 30,     // each file the patch changed is put back from its .bak
  kMsgTakeBackQuestion = 31,   // take the patch back? o/n
  kMsgTakeBackCancelled = 32,  // "Annulation du retrait du patch"
  kMsgTakingBackCount = 33,    // %1 files to look at
  kMsgPutBack = 34,            // put back from its backup: %s
  kMsgRemovedNew = 35,         // added by the patch, removed: %s
  kMsgAsBefore = 36,           // already as before the patch: %s
  kMsgChangedSince = 37,       // changed since the patch, left with its backup: %s
  kMsgCannotTakeBack = 38,     // could not be put back: %s
  kMsgTakeBackTotals = 39,     // %i of %i files as before the patch
  // What the take-back says of its own; a catalogue without them says the
  // text after the arrow.
  kMsgTakeBackNotOnDisk = 40,  // the disk did not confirm: take back again (no fallback)
  kMsgNoRecord = 41,           // no record of this patch here: run it from the game's folder (-> 32)
  kMsgOtherRecord = 42,        // only another patch's record here (-> 32)
  kMsgHeld = 43,               // %s held by another program: close the game (-> 38)
  kMsgDenied = 44,             // %s not open to this account (-> 38)
  kMsgBackupNotFitting = 45,   // %s left: its backup is gone or changed (-> 37)
  kMsgNotRecorded = 46,        // %s left: the patch's record does not name it (-> 37)
  kMsgTakeBackBusy = 47,       // another run is going on in this folder: take back once it ends (no fallback)
  // The patcher's: its files are packed in a way it cannot read (-> 25).
  kMsgUnreadable = 48,
};

/// The one message buffer: every lookup overwrites it.
extern char buffer[2048];

/// Looks message `number` up into `buffer` and returns `buffer`.
char* ReadString(int number);

/// The read-only bytes of payload `number`, or null; `size` is set only on
/// success.
const unsigned char* OpenResource(int number, int& size);

/// Prints `format` with the placeholders "%s" (next text), "%i" and "%1"
/// (next number, signed decimal) filled from left to right. A placeholder with
/// no value left prints as it stands, so a catalogue text can never make the
/// program read a value that was not given.
void PrintFormat(const char* format, const char* text, const int* numbers,
                 int number_count);

/// Looks message `number` up and prints it with no values.
void Say(int number);
/// Looks message `number` up and prints it, or `fallback` when the
/// catalogue has no text `number` (a catalogue older than that message);
/// a fallback of 0 prints nothing then.
void SayOr(int number, int fallback);
/// Looks message `number` up and prints it with one text value.
void SayText(int number, const char* text);
/// The same, with `fallback` for a catalogue that has no text `number`.
void SayTextOr(int number, int fallback, const char* text);
/// Looks message `number` up and prints it with `count` (1 or 2) numbers.
void SayNumbers(int number, int first, int second, int count);

}  // namespace zq

#endif
