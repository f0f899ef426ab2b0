/*
 * Judges the names a packer wants to store and, on refusal, says in words what is wrong. NameFault
 * hands one name to the installer's JudgeName and adds two stricter checks; JudgeSet runs it over
 * every entry first, then looks for clashes by keeping maps of the file, folder and backup names
 * claimed so far. ToUtf8 and ToStored convert between the stored code page and UTF-8. In ToStored,
 * NameFault and JudgeSet an empty result means no fault.
 */
#include "pack_rules.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <sstream>

#include "archive.h"
#include "leftovers.h"
#include "record.h"
#include "misc.h"
#include "names.h"
#include "wynpatch.h"

// The format and the rules for names are the installer's own, compiled in
// from src/; the packer adds only stricter rules of its own.
namespace zq_pack {

const char kRenameFix[] = "rename the file";

namespace {

// The form all spellings of a stored name share when case is ignored as
// Windows ignores it.
std::string Fold(const std::string& stored) {
  // If folding fails the plain UTF-8 form stands in, so such a name is compared as spelled.
  std::string utf8 = ToUtf8(stored);
  std::vector<char> out(utf8.size() + 1);
  int n = zq::FoldCase(utf8.data(), static_cast<int>(utf8.size()), out.data(), static_cast<int>(out.size()));
  return n < 0 ? utf8 : std::string(out.data(), static_cast<size_t>(n));
}

std::string Hex(unsigned long value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "%0*lX", digits, value);
  return text;
}

std::string NotUtf8(unsigned char byte, int offset) {
  return "the name is not UTF-8 text (byte 0x" + Hex(byte, 2) + " at offset " + std::to_string(offset) + ")";
}

std::string Quoted(const std::string& stored) { return "\"" + ToUtf8(stored) + "\""; }

}  // namespace

std::string ToUtf8(const std::string& stored) {
  // One Windows-1252 byte takes at most three bytes of UTF-8 (0x80, the euro sign, becomes E2 82
  // AC); the extra byte is for the closing zero, at which the returned string ends.
  std::vector<char> out(3 * stored.size() + 1);
  zq::NameToUtf8(stored.c_str(), out.data(), static_cast<int>(out.size()));
  return out.data();
}

std::string ToStored(const std::string& utf8, std::string* stored) {
  std::vector<char> out(utf8.size() + 1);
  int bad_at = 0;
  int n = zq::NameFromUtf8(utf8.data(), static_cast<int>(utf8.size()), out.data(),
                           static_cast<int>(out.size()), &bad_at);
  if (n >= 0) {
    stored->assign(out.data(), static_cast<size_t>(n));
    return "";
  }
  // Tell a character the code page lacks from bytes that are not UTF-8.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data()) + bad_at;
  size_t left = utf8.size() - static_cast<size_t>(bad_at);
  if (p[0] == 0) return "the name holds a zero byte";
  // The lead byte gives the sequence length, 0 for one that cannot begin a multi-byte character.
  // C4 80 has length 2: the mask 0x7F >> 2 is 0x1F, C4 leaves 4, and shifting in the 0 from 80
  // gives U+0100.
  size_t length = p[0] >= 0xC2 && p[0] < 0xE0 ? 2 : p[0] >= 0xE0 && p[0] < 0xF0 ? 3 : p[0] >= 0xF0 && p[0] < 0xF5 ? 4 : 0;
  unsigned long c = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= left || (p[i] & 0xC0) != 0x80) return NotUtf8(p[0], bad_at);
    c = c << 6 | (p[i] & 0x3F);
  }
  // The least value each length may encode. E0 80 80 decodes to 0, below 0x800, so it is an
  // overlong spelling and not UTF-8; surrogates and values above 0x10FFFF are turned down with it.
  static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 0 || c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
    return NotUtf8(p[0], bad_at);
  // Control characters would garble the message: they show by number only.
  std::string shown = c >= 0xA0 ? "'" + utf8.substr(static_cast<size_t>(bad_at), length) + "' " : "";
  return "the character " + shown + "(U+" + Hex(c, 4) +
         ") is not in Windows-1252, the code page names are stored in";
}

// The installer's own judgement comes first; the packer adds the empty
// components the installer would merely fail to write.
std::string NameFault(const std::string& name) {
  switch (zq::JudgeName(name.data(), static_cast<int>(name.size()))) {
    case zq::kNameSafe:
      break;
    case zq::kNameEmpty:
      return "the name is empty";
    case zq::kNameTooLong:
      return "the name has more than 2043 bytes in Windows-1252";
    case zq::kNameAbsolute:
      return name[0] == '\\' ? "the name begins with '\\'" : "the name holds ':'";
    case zq::kNameSlash:
      return "the name holds '/' (use '\\')";
    case zq::kNameParent:
      return "the name has a '..' component";
    case zq::kNameBadCharacter:
      // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and pass
      // for control characters.
      for (unsigned char c : name) {
        if (c < 0x20) return "the name holds the control character 0x" + Hex(c, 2) + ", which Windows forbids in names";
        // A zero byte has to be caught by the test above, because strchr would match it with the
        // end of its list.
        if (strchr("<>\"|?*", c) != nullptr)
          return std::string("the name holds '") + static_cast<char>(c) + "', which Windows forbids in names";
      }
      return "the name holds a character Windows forbids in names";
    case zq::kNameDevice:
    case zq::kNameTrailingDotOrSpace: {
      // The verdict on the whole name does not tell which component is at fault, so each is judged
      // alone until one shows either fault.
      std::stringstream parts(name);
      std::string part;
      while (std::getline(parts, part, '\\')) {
        zq::NameFault fault = zq::JudgeName(part.data(), static_cast<int>(part.size()));
        std::string quoted = Quoted(part);
        if (fault == zq::kNameDevice) return "the component " + quoted + " names a device on Windows";
        if (fault == zq::kNameTrailingDotOrSpace)
          return "the component " + quoted + " ends in " + (part.back() == '.' ? "'.'" : "a space") +
                 ", which Windows drops";
      }
      return "a component cannot be kept on Windows";
    }
    case zq::kNamePartSuffix:
      return std::string("the name ends in ") + zq::kPartSuffix + ", " + zq::kRecordSuffix + " or " +
             zq::kRunLockSuffix +
             ", which the installer keeps for its own files (unfinished ones, the record of what it did, and "
             "the lock of one run at a time)";
    case zq::kNameComponentTooLong:
      return "a component is too long for the disks players use: at most 255 bytes of UTF-8 for a "
             "folder, 251 for the file itself, so that its backup's name (with .bak) fits";
  }
  // back() needs a non-empty name, so this must stay after the kNameEmpty case has returned.
  if (name.back() == '\\') return "the name ends with '\\'";
  if (name.find("\\\\") != std::string::npos) return "the name holds a doubled '\\'";
  return "";
}

// Each entry claims its name as a file, every folder above it, and its
// backup name, which the installer fills with the file's old content. Two
// claims on one name (case ignored) cannot both be met. The map the
// correction block is written into is claimed first, as a file of its own:
// the installer backs it up before any entry is written.
std::string JudgeSet(const std::vector<Named>& entries) {
  // Every name is judged before any are compared, so a bad name late in the list is reported ahead
  // of a clash earlier in it.
  for (const Named& e : entries) {
    std::string fault = NameFault(e.name);
    if (!fault.empty()) return e.label + ": " + fault + "; " + kRenameFix;
  }
  const std::string target(zq::kCorrectionTarget);
  const std::string target_ref = "the map the correction block is written into (" + Quoted(target) + ")";
  // The maps lead from a folded name to the ref of its first claimant, so a message can point at
  // the other party.
  std::map<std::string, std::string> files = {{Fold(target), target_ref}};
  std::map<std::string, std::string> folders;
  std::map<std::string, std::string> backups = {{Fold(target + zq::kBackupSuffix), target_ref}};
  for (const Named& e : entries) {
    std::string folded = Fold(e.name);
    std::string why;
    // Clashes are sought both ways, since either party may come first: with "a" listed before
    // "a.bak" the backups test finds it, with "a.bak" first the files test on the suffixed name
    // does. operator[] would add a missing key, so each lookup follows a count of the same key.
    if (files.count(folded)) {
      why = files[folded] == target_ref
                ? "it is " + target_ref + ": after a run its backup would hold the corrected map and the "
                  "original would be lost; take it out of the file set"
                : "it has the same name as " + files[folded] + " when case is ignored; rename or remove one of them";
    } else if (folders.count(folded)) {
      why = "it is a file here, and " + folders[folded] + " makes it a folder; rename the file or the folder";
    } else if (backups.count(folded)) {
      why = "it is the backup name of " + backups[folded] +
            ", where the installer saves that file's old content; rename it";
    } else if (files.count(folded + zq::kBackupSuffix)) {
      why = "its backup name is taken by " + files[folded + zq::kBackupSuffix] +
            ", which the installer would overwrite with this file's old content; rename one of them";
    } else if (folders.count(folded + zq::kBackupSuffix)) {
      why = "its backup name is a folder that " + folders[folded + zq::kBackupSuffix] +
            " makes, so its old content could not be saved; rename the file or the folder";
    }
    // Tries each folder above the file, outermost first: "a\b\c.txt" gives "a", then "a\b".
    // Sharing a folder with earlier entries is no clash, so the folders map is not asked.
    for (size_t cut = e.name.find('\\'); why.empty() && cut != std::string::npos; cut = e.name.find('\\', cut + 1)) {
      std::string folder = e.name.substr(0, cut);
      std::string folded_folder = Fold(folder);
      if (files.count(folded_folder))
        why = "it needs the folder " + Quoted(folder) + ", where " + files[folded_folder] +
              " puts a file; rename the file or the folder";
      else if (backups.count(folded_folder))
        why = "it needs the folder " + Quoted(folder) + ", which is the backup name of " + backups[folded_folder] +
              "; rename the folder";
    }
    if (!why.empty()) return e.label + ": " + why;
    // Claims are entered only once the entry has passed, or it would clash with itself. emplace
    // keeps the first claimant, which matters for folders that several entries share.
    files.emplace(folded, e.ref);
    backups.emplace(folded + zq::kBackupSuffix, e.ref);
    for (size_t cut = e.name.find('\\'); cut != std::string::npos; cut = e.name.find('\\', cut + 1))
      folders.emplace(Fold(e.name.substr(0, cut)), e.ref);
  }
  return "";
}

}  // namespace zq_pack
