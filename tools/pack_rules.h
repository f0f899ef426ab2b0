// What the packer refuses, and why: names one by one (by the installer's own
// judgement, plus stricter rules of the packer's), and a file set as a whole,
// so that every archive it makes or passes installs as meant.
#ifndef ZQ_TOOLS_PACK_RULES_H
#define ZQ_TOOLS_PACK_RULES_H

#include <string>
#include <vector>

namespace zq_pack {

/// The UTF-8 form of a stored (Windows-1252) name.
std::string ToUtf8(const std::string& stored);

/// Converts a UTF-8 name to its stored form; "" when it can be, else why not.
std::string ToStored(const std::string& utf8, std::string* stored);

/// Why a stored name cannot be in a well-formed archive, or "" when it can.
std::string NameFault(const std::string& name);

/// One entry of a file set, as the messages about it name it.
struct Named {
  std::string name;   // stored form
  std::string label;  // what a message about this entry begins with
  std::string ref;    // how a message about another entry refers to this one
};

/// The first reason the file set cannot be installed as meant, as a whole
/// message (the entry, the reason, the fix); "" when it can.
std::string JudgeSet(const std::vector<Named>& entries);

/// What the patch maker can do about a faulty name.
extern const char kRenameFix[];

}  // namespace zq_pack

#endif
