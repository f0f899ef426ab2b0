// zq-pack: builds and inspects file-set archives.
//
//   zq-pack pack MANIFEST OUT   packs the files a manifest lists, in its order
//   zq-pack list ARCHIVE        one line per entry (size, name), then totals
//   zq-pack check ARCHIVE       exit 0 when the archive is well formed
//
// A manifest is UTF-8 text with one entry a line: the stored name ('\'
// between directories), a tab, and the file it comes from (relative to the
// manifest's folder). Blank lines and lines starting with '#' are ignored.
// Names are stored in Windows-1252, as the Windows the installer was first
// made on wrote them, and listed back in UTF-8. A name the installer would
// refuse, on Linux or on Windows, is refused here with the reason.
//
// The archive: a signed little-endian 32-bit entry count, then for each entry
// its name, a zero byte, a signed little-endian 32-bit size and the data. It
// ends right after the last entry's data.
#include <stdio.h>
#include <string.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive.h"
#include "archive_bytes.h"
#include "names.h"

// The format and the rules for names are the installer's own, compiled in
// from src/; the packer adds only stricter rules of its own.
namespace {

int Fail(const std::string& why) {
  fprintf(stderr, "zq-pack: %s\n", why.c_str());
  return 1;
}

// The UTF-8 form of a stored (Windows-1252) name, for the screen and for
// comparing names.
std::string ToUtf8(const std::string& stored) {
  std::vector<char> out(3 * stored.size() + 1);
  zq::NameToUtf8(stored.c_str(), out.data(), static_cast<int>(out.size()));
  return out.data();
}

// The form all spellings of a stored name share when case is ignored as
// Windows ignores it.
std::string Fold(const std::string& stored) {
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

// Converts a manifest's UTF-8 name to the stored form; "" when it can be,
// else why not.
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
  size_t length = p[0] >= 0xC2 && p[0] < 0xE0 ? 2 : p[0] >= 0xE0 && p[0] < 0xF0 ? 3 : p[0] >= 0xF0 && p[0] < 0xF5 ? 4 : 0;
  unsigned long c = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= left || (p[i] & 0xC0) != 0x80) return NotUtf8(p[0], bad_at);
    c = c << 6 | (p[i] & 0x3F);
  }
  static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 0 || c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
    return NotUtf8(p[0], bad_at);
  // Control characters would garble the message: they show by number only.
  std::string shown = c >= 0xA0 ? "'" + utf8.substr(static_cast<size_t>(bad_at), length) + "' " : "";
  return "the character " + shown + "(U+" + Hex(c, 4) +
         ") is not in Windows-1252, the code page names are stored in";
}

// Why a stored name cannot be in a well-formed archive, or "" when it can.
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
      for (unsigned char c : name) {
        if (c < 0x20) return "the name holds the control character 0x" + Hex(c, 2) + ", which Windows forbids in names";
        if (strchr("<>\"|?*", c) != nullptr)
          return std::string("the name holds '") + static_cast<char>(c) + "', which Windows forbids in names";
      }
      return "the name holds a character Windows forbids in names";
    case zq::kNameDevice:
    case zq::kNameTrailingDotOrSpace: {
      std::stringstream parts(name);
      std::string part;
      while (std::getline(parts, part, '\\')) {
        zq::NameFault fault = zq::JudgeName(part.data(), static_cast<int>(part.size()));
        std::string quoted = "\"" + ToUtf8(part) + "\"";
        if (fault == zq::kNameDevice) return "the component " + quoted + " names a device on Windows";
        if (fault == zq::kNameTrailingDotOrSpace)
          return "the component " + quoted + " ends in " + (part.back() == '.' ? "'.'" : "a space") +
                 ", which Windows drops";
      }
      return "a component cannot be kept on Windows";
    }
    case zq::kNamePartSuffix:
      return std::string("the name ends in ") + zq::kPartSuffix +
             ", which the installer keeps for unfinished files";
  }
  if (name.back() == '\\') return "the name ends with '\\'";
  if (name.find("\\\\") != std::string::npos) return "the name holds a doubled '\\'";
  return "";
}

bool ReadFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *content = s.str();
  return !in.bad();
}

int Pack(const std::string& manifest_path, const std::string& out_path) {
  std::ifstream manifest(manifest_path, std::ios::binary);
  if (!manifest) return Fail("cannot read the manifest " + manifest_path);
  std::string base;
  size_t slash = manifest_path.rfind('/');
  if (slash != std::string::npos) base = manifest_path.substr(0, slash + 1);

  std::string body;
  std::set<std::string> folded_names;
  int32_t count = 0;
  std::string line;
  int line_number = 0;
  while (std::getline(manifest, line)) {
    ++line_number;
    // Editors on Windows often begin a UTF-8 file with a byte order mark.
    if (line_number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string where = manifest_path + ":" + std::to_string(line_number) + ": ";
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return Fail(where + "expected \"name<TAB>file\"");
    std::string written = line.substr(0, tab);
    std::string source = line.substr(tab + 1);
    std::string name;
    std::string fault = ToStored(written, &name);
    if (fault.empty()) fault = NameFault(name);
    if (!fault.empty()) return Fail(where + "entry \"" + written + "\": " + fault);
    if (!folded_names.insert(Fold(name)).second)
      return Fail(where + "entry \"" + written + "\": another entry has the same name when case is ignored");
    if (source.empty() || source[0] != '/') source = base + source;
    std::string data;
    if (!ReadFile(source, &data)) return Fail(where + "entry \"" + written + "\": cannot read " + source);
    if (data.size() > static_cast<size_t>(INT32_MAX))
      return Fail(where + "entry \"" + written + "\": the file is larger than 2147483647 bytes");
    if (count == INT32_MAX) return Fail(where + "too many entries");
    body += zq_bytes::Entry(name, data);
    ++count;
  }
  std::string archive = zq_bytes::Int32(count) + body;
  std::ofstream out(out_path, std::ios::binary);
  out << archive;
  if (!out.flush()) return Fail("cannot write " + out_path);
  return 0;
}

struct Listed {
  std::string name;
  int32_t size;
};

// Walks an archive; "" when it is well formed, else what is wrong.
std::string Walk(const std::string& archive, int32_t* count, std::vector<Listed>* entries) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(archive.data());
  if (archive.size() > static_cast<size_t>(INT32_MAX)) return "the archive is larger than 2147483647 bytes";
  int length = static_cast<int>(archive.size());
  if (length < zq::kCountSize) return "the archive has fewer than 4 bytes";
  *count = zq::ReadEntryCount(p, length);
  int cursor = zq::kCountSize;
  std::set<std::string> folded_names;
  static zq::Entry entry;
  for (int32_t i = 1; i <= *count; ++i) {
    std::string which = "entry " + std::to_string(i);
    zq::EntryFault fault;
    int start = cursor;
    if (!zq::ReadEntry(p, length, &cursor, &entry, &fault)) {
      const void* zero = memchr(p + start, 0, static_cast<size_t>(length - start));
      if (zero != nullptr)
        which += " \"" + ToUtf8(std::string(archive, static_cast<size_t>(start),
                                              static_cast<size_t>(static_cast<const unsigned char*>(zero) - p - start))) + "\"";
      switch (fault) {
        case zq::kEntryNamePastEnd:
          return which + ": its name runs past the end of the archive";
        case zq::kEntrySizePastEnd:
          return which + ": its size runs past the end of the archive";
        default:
          return which + ": its data runs past the end of the archive";
      }
    }
    std::string name(archive, static_cast<size_t>(start), static_cast<size_t>(entry.name_length));
    which += " \"" + ToUtf8(name) + "\"";
    std::string name_fault = NameFault(name);
    if (!name_fault.empty()) return which + ": " + name_fault;
    if (!folded_names.insert(Fold(name)).second) return which + ": another entry has the same name when case is ignored";
    entries->push_back({name, zq::GetInt32(p + start + entry.name_length + 1)});
  }
  if (cursor != length) return std::to_string(length - cursor) + " bytes follow the last entry";
  return "";
}

int ListOrCheck(const std::string& path, bool list) {
  std::string archive;
  if (!ReadFile(path, &archive)) return Fail("cannot read " + path);
  int32_t count = 0;
  std::vector<Listed> entries;
  std::string fault = Walk(archive, &count, &entries);
  if (list) {
    long long data = 0;
    for (const Listed& e : entries) {
      printf("%d\t%s\n", e.size, ToUtf8(e.name).c_str());
      data += e.size > 0 ? e.size : 0;
    }
    printf("%d entries, %zu bytes: %lld of count, names and sizes, %lld of data\n", count,
           archive.size(), static_cast<long long>(archive.size()) - data, data);
  }
  if (!fault.empty()) return Fail(path + ": " + fault);
  if (!list) printf("%s: well formed, %d entries\n", path.c_str(), count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "pack" && argc == 4) return Pack(argv[2], argv[3]);
  if ((verb == "list" || verb == "check") && argc == 3) return ListOrCheck(argv[2], verb == "list");
  return Fail("usage: zq-pack pack MANIFEST OUT | list ARCHIVE | check ARCHIVE");
}
