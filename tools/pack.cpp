// zq-pack: builds and checks file-set archives.
//
//   zq-pack pack MANIFEST OUT    packs the files a manifest lists, in its order
//   zq-pack pack-dir FOLDER OUT  packs every file under a folder, in name order
//   zq-pack compress ARCHIVE OUT [--level N]
//                                the archive's files compressed as the
//                                patcher carries them (src/file_set.h), at
//                                level N (19 when not given); a set
//                                compressed already is checked and copied
//   zq-pack list ARCHIVE         one line per entry (size, name), then totals
//   zq-pack check ARCHIVE [--block BLOCK --map MAP]
//                                exit 0 when the archive installs as meant
//                                (and the block fits the map at its offset)
//   zq-pack record ARCHIVE OUT   the take-back program's record: each name
//                                the archive writes once (its last entry,
//                                matched ignoring case), with the size and
//                                digest of what it writes there
//   zq-pack seal OUT --identity-of BLOCK RECORD --catalogue BLOB
//                [--payload NUMBER FILE]...
//                                a program's seal (payload 104): the patch
//                                identity of BLOCK and RECORD, then the
//                                digest of the payloads it carries and of
//                                the compiled catalogue's texts, exactly as
//                                the program computes them (src/seal.cpp)
//
// A manifest is UTF-8 text with one entry a line: the stored name ('\'
// between directories), a tab, and the file it comes from (relative to the
// manifest's folder). Blank lines and lines starting with '#' are ignored,
// and so are a byte order mark and line ends of CR LF.
// Names are stored in Windows-1252, as the Windows the installer was first
// made on wrote them, and listed back in UTF-8. A name the installer would
// refuse, on Linux or on Windows, is refused here with the reason, and so is
// a set of names that could not all be installed (see pack_rules.h).
// A run that fails leaves no output file, not even an older one.
//
// list, check and record read a compressed set as the archive it holds.
//
// The archive: a signed little-endian 32-bit entry count, then for each entry
// its name, a zero byte, a signed little-endian 32-bit size and the data. It
// ends right after the last entry's data.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive.h"
#include "leftovers.h"
#include "archive_bytes.h"
#include "catalogue.h"
#include "digest.h"
#include "names.h"
#include "pack_rules.h"
#include "packing.h"
#include "resources.h"
#include "seal.h"
#include "takeback_record.h"
#include "wynpatch.h"

namespace {

using zq_pack::Named;
using zq_pack::ToUtf8;

const char kRepackFix[] = "make the archive with zq-pack pack or zq-pack pack-dir";

int Fail(const std::string& why) {
  fprintf(stderr, "zq-pack: %s\n", why.c_str());
  return 1;
}

bool ReadFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *content = s.str();
  return !in.bad();
}

// An entry to pack: its name and where, and the file its data comes from.
struct Source {
  Named named;
  std::string path;
};

// Writes the archive of `sources` to `out_path` through a file beside it,
// moved into place once whole; "" when done, else why not.
std::string WriteArchive(const std::vector<Source>& sources, const std::string& out_path) {
  std::string part = out_path + zq::kPartSuffix;
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + part;
  out << zq_bytes::Int32(static_cast<int>(sources.size()));
  // A large set takes a while: a terminal shows how far it is.
  bool progress = sources.size() >= 200 && isatty(STDERR_FILENO);
  long long total = zq::kCountSize;
  std::string data;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    struct stat info;
    // A folder would read as an empty file, a device as an endless one.
    if (stat(s.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return s.named.label + ": " + s.path +
             (S_ISDIR(info.st_mode) ? " is a folder, not a file; list the files in it one by one"
                                    : " is no regular file; name the file itself");
    if (!ReadFile(s.path, &data)) return s.named.label + ": cannot read " + s.path;
    total += static_cast<long long>(s.named.name.size()) + 1 + zq::kSizeFieldSize + static_cast<long long>(data.size());
    if (total > INT32_MAX)
      return s.named.label + ": the archive would pass 2147483647 bytes, the most the installer reads; "
             "split the file set into more than one patch";
    out << zq_bytes::Entry(s.named.name, data);
    if (progress && (i % 50 == 49 || i + 1 == sources.size()))
      fprintf(stderr, "\rzq-pack: %zu of %zu files packed%s", i + 1, sources.size(),
              i + 1 == sources.size() ? "\n" : "");
  }
  if (!out.flush()) return "cannot write " + part;
  out.close();
  if (rename(part.c_str(), out_path.c_str()) != 0) return "cannot write " + out_path;
  return "";
}

// Judges the set and packs it; the status of the run.
int PackSources(const std::vector<Source>& sources, const std::string& out_path, const std::string& empty) {
  // No older archive may outlive a failed run, to be taken for this one's.
  remove(out_path.c_str());
  if (sources.empty()) return Fail(empty);
  if (sources.size() > static_cast<size_t>(INT32_MAX)) return Fail("too many files");
  std::vector<Named> names;
  for (const Source& s : sources) names.push_back(s.named);
  std::string fault = zq_pack::JudgeSet(names);
  if (fault.empty()) fault = WriteArchive(sources, out_path);
  if (fault.empty()) return 0;
  remove((out_path + zq::kPartSuffix).c_str());
  return Fail(fault);
}

int Pack(const std::string& manifest_path, const std::string& out_path) {
  remove(out_path.c_str());
  std::ifstream manifest(manifest_path, std::ios::binary);
  if (!manifest) return Fail("cannot read the manifest " + manifest_path);
  std::string base;
  size_t slash = manifest_path.rfind('/');
  if (slash != std::string::npos) base = manifest_path.substr(0, slash + 1);

  std::vector<Source> sources;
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
    if (tab == std::string::npos)
      return Fail(where + "expected \"name<TAB>file\"; separate the stored name from the file with a tab");
    std::string written = line.substr(0, tab);
    Source s;
    s.named.label = where + "entry \"" + written + "\"";
    s.named.ref = "line " + std::to_string(line_number) + " (\"" + written + "\")";
    std::string fault = zq_pack::ToStored(written, &s.named.name);
    if (!fault.empty()) return Fail(s.named.label + ": " + fault + "; " + zq_pack::kRenameFix);
    s.path = line.substr(tab + 1);
    if (s.path.empty() || s.path[0] != '/') s.path = base + s.path;
    sources.push_back(s);
  }
  return PackSources(sources, out_path,
                     manifest_path + ": the manifest lists no file; add a line \"name<TAB>file\" for each file");
}

// Every regular file below `folder` (`relative` below the top), each
// folder's entries in byte order of their names, so the same tree always
// gives the same archive; "" when all are, else which is not a file.
std::string Gather(const std::string& top, const std::string& relative, std::vector<Source>* sources) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(top + relative, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  if (error) return top + relative + ": cannot read the folder (" + error.message() + ")";
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = relative + name;
    std::string shown = top + path;
    struct stat info;
    if (lstat(shown.c_str(), &info) != 0) return shown + ": cannot read it";
    if (S_ISDIR(info.st_mode)) {
      std::string fault = Gather(top, path + "/", sources);
      if (!fault.empty()) return fault;
      continue;
    }
    const char* kind = S_ISREG(info.st_mode) ? nullptr
                       : S_ISLNK(info.st_mode) ? "a symbolic link"
                       : S_ISFIFO(info.st_mode) ? "a pipe"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : "a device";
    if (kind != nullptr)
      return shown + ": it is " + kind + ", not a file; put the file itself there, or move it out of the folder";
    if (name.find('\\') != std::string::npos)
      return shown + ": the name holds '\\', which the archive takes for a folder separator; " + zq_pack::kRenameFix;
    Source s;
    s.path = shown;
    s.named.label = shown;
    s.named.ref = "\"" + shown + "\"";
    std::string utf8 = path;
    std::replace(utf8.begin(), utf8.end(), '/', '\\');
    std::string fault = zq_pack::ToStored(utf8, &s.named.name);
    if (!fault.empty()) return shown + ": " + fault + "; " + zq_pack::kRenameFix;
    sources->push_back(s);
  }
  return "";
}

int PackFolder(std::string folder, const std::string& out_path) {
  remove(out_path.c_str());
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Fail(folder + ": no such folder; give the folder that holds the files to install");
  std::vector<Source> sources;
  std::string fault = Gather(folder + "/", "", &sources);
  if (!fault.empty()) return Fail(fault);
  return PackSources(sources, out_path, folder + ": the folder holds no file; put the files to install in it");
}

struct Listed {
  std::string name;
  int32_t size;
};

// Walks an archive; "" when its entries lie as the format says, else what
// is wrong.
std::string Walk(const std::string& archive, int32_t* count, std::vector<Listed>* entries) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(archive.data());
  if (archive.size() > static_cast<size_t>(INT32_MAX)) return "the archive is larger than 2147483647 bytes";
  int length = static_cast<int>(archive.size());
  if (length < zq::kCountSize) return "the archive has fewer than 4 bytes";
  *count = zq::ReadEntryCount(p, length);
  // The smallest entry is a name's terminator and the size field.
  const int kSmallestEntry = 1 + zq::kSizeFieldSize;
  if (*count < 0 || *count > (length - zq::kCountSize) / kSmallestEntry)
    return "its entry count, " + std::to_string(*count) + ", is more than its " + std::to_string(length) +
           " bytes can hold: it is cut short, or no archive at all (a manifest is packed with zq-pack pack)";
  int cursor = zq::kCountSize;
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
    entries->push_back({name, zq::GetInt32(p + start + entry.name_length + 1)});
  }
  if (cursor != length) return std::to_string(length - cursor) + " bytes follow the last entry";
  return "";
}

// Why the correction block cannot be written into the map it was made for,
// or "" when it fits there.
std::string JudgeBlock(const std::string& block_path, const std::string& map_path) {
  struct stat block;
  struct stat map;
  if (stat(block_path.c_str(), &block) != 0) return "cannot read the correction block " + block_path;
  if (stat(map_path.c_str(), &map) != 0) return "cannot read the map " + map_path;
  long long end = zq::kCorrectionOffset + static_cast<long long>(block.st_size);
  if (end <= static_cast<long long>(map.st_size)) return "";
  return block_path + ": the correction block (" + std::to_string(block.st_size) + " bytes at offset " +
         std::to_string(zq::kCorrectionOffset) + ") ends " + std::to_string(end - map.st_size) +
         " bytes past the end of the map " + map_path + " (" + std::to_string(map.st_size) +
         " bytes), and the installer would refuse it; use the block made for that map";
}

// Reads the archive at `path`, or the archive a compressed set there holds
// (its own size in `*packed_size`, else 0); "" when read, else why not.
std::string ReadArchive(const std::string& path, std::string* archive, size_t* packed_size) {
  *packed_size = 0;
  if (!ReadFile(path, archive)) return "cannot read " + path;
  if (!zq_pack::IsPacked(*archive)) return "";
  *packed_size = archive->size();
  std::string fault;
  *archive = zq_pack::Expand(*archive, &fault);
  return fault.empty() ? "" : path + ": " + fault;
}

int ListOrCheck(const std::string& path, bool list, const std::string& block, const std::string& map) {
  std::string archive;
  size_t packed_size = 0;
  std::string unread = ReadArchive(path, &archive, &packed_size);
  if (!unread.empty()) return Fail(unread);
  int32_t count = 0;
  std::vector<Listed> entries;
  std::string fault = Walk(archive, &count, &entries);
  if (!fault.empty()) fault = path + ": " + fault + "; " + kRepackFix;
  if (list) {
    long long data = 0;
    for (const Listed& e : entries) {
      printf("%d\t%s\n", e.size, ToUtf8(e.name).c_str());
      data += e.size > 0 ? e.size : 0;
    }
    printf("%d entries, %zu bytes: %lld of count, names and sizes, %lld of data\n", count,
           archive.size(), static_cast<long long>(archive.size()) - data, data);
    if (packed_size > 0)
      printf("compressed: %zu bytes, %.1f%% of the files' own %lld bytes\n", packed_size,
             data > 0 ? 100.0 * static_cast<double>(packed_size) / static_cast<double>(data) : 0.0, data);
  } else if (fault.empty()) {
    std::vector<Named> names;
    for (size_t i = 0; i < entries.size(); ++i) {
      std::string which = "entry " + std::to_string(i + 1);
      names.push_back({entries[i].name, path + ": " + which + " \"" + ToUtf8(entries[i].name) + "\"",
                       which + " (\"" + ToUtf8(entries[i].name) + "\")"});
    }
    fault = names.empty() ? path + ": the archive holds no file; " + kRepackFix : zq_pack::JudgeSet(names);
    if (fault.empty() && !map.empty()) fault = JudgeBlock(block, map);
  }
  if (!fault.empty()) return Fail(fault);
  if (!list) printf("%s: well formed, %d entries\n", path.c_str(), count);
  return 0;
}

// Writes `content` to `out_path` through a file beside it, moved into place
// once whole; the status of the run.
int WriteWhole(const std::string& out_path, const std::string& content) {
  std::string part = out_path + zq::kPartSuffix;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) {
      remove(part.c_str());
      return Fail("cannot write " + out_path);
    }
  }
  if (rename(part.c_str(), out_path.c_str()) != 0) {
    remove(part.c_str());
    return Fail("cannot write " + out_path);
  }
  return 0;
}

// The record of what an archive writes. An archive the installer would
// stop in, or whose names it refuses, is recorded as far as the installer
// goes and for the names it writes, so the record is true of any archive.
int Record(const std::string& path, const std::string& out_path) {
  std::string archive;
  size_t packed_size = 0;
  std::string unread = ReadArchive(path, &archive, &packed_size);
  if (!unread.empty()) return Fail(unread);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(archive.data());
  int length = archive.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(archive.size());
  int count = zq::ReadEntryCount(p, length);
  // Each entry as the record stores it, and its folded name.
  std::vector<std::string> entries, keys;
  std::map<std::string, size_t> last;  // a name met again: its later entry is what stays
  int cursor = zq::kCountSize;
  static zq::Entry entry;
  static char utf8[zq::kUtf8PathSize];
  static char folded[zq::kUtf8PathSize];
  for (int i = 1; i <= count && zq::ReadEntry(p, length, &cursor, &entry); ++i) {
    if (!zq::IsSafeName(entry.name, entry.name_length) || !zq::NameToUtf8(entry.name, utf8, sizeof utf8)) continue;
    int n = zq::FoldCase(utf8, static_cast<int>(strlen(utf8)), folded, sizeof folded);
    if (n < 0) continue;
    unsigned char digest[zq::kDigestSize];
    zq::DigestBegin();
    zq::DigestAdd(entry.data, static_cast<size_t>(entry.size));
    zq::DigestEnd(digest);
    unsigned char written[zq::kWrittenSize];
    zq::PutWritten(entry.size, digest, written);
    keys.emplace_back(folded, static_cast<size_t>(n));
    last[keys.back()] = entries.size();
    entries.push_back(zq_bytes::Entry(std::string(entry.name, static_cast<size_t>(entry.name_length)),
                                      std::string(reinterpret_cast<const char*>(written), sizeof written)));
  }
  std::string body;
  int recorded = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (last[keys[i]] != i) continue;
    body += entries[i];
    ++recorded;
  }
  return WriteWhole(out_path, zq_bytes::Int32(recorded) + body);
}

// What the program reads when it checks its seal, here from the build's
// files: its payloads by number, and its texts from the compiled catalogue.
std::map<int, std::string> sealed_payloads;
std::string sealed_catalogue;

const unsigned char* SealedPayload(int number, int* size) {
  auto it = sealed_payloads.find(number);
  if (it == sealed_payloads.end()) return nullptr;
  *size = static_cast<int>(it->second.size());
  return reinterpret_cast<const unsigned char*>(it->second.data());
}

int SealedText(int number, char* out, int out_size) {
  return zq::CatalogueText(reinterpret_cast<const unsigned char*>(sealed_catalogue.data()),
                           static_cast<int>(sealed_catalogue.size()), number, out, out_size);
}

// Why a text the seal covers would not load alike in every program, or ""
// when none: the Linux program keeps half of a UTF-16 pair as its own code
// where Windows shows U+FFFD, Windows ends a text at a zero unit, and a text
// longer than the message buffer would be digested cut.
std::string JudgeSealedTexts(const std::string& path) {
  const std::string fix = "; correct it in the catalogue's source";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sealed_catalogue.data());
  size_t rest = sealed_catalogue.size();
  static char whole[4 * 65536];
  while (rest >= 4) {
    int number = p[0] | p[1] << 8;
    size_t units = static_cast<size_t>(p[2] | p[3] << 8);
    if (rest - 4 < 2 * units) return path + ": cut short; compile the catalogue again";
    const unsigned char* text = p + 4;
    p += 4 + 2 * units;
    rest -= 4 + 2 * units;
    if (number < 1 || number > 99) continue;
    std::string which = path + ": text " + std::to_string(number);
    for (size_t i = 0; i < units; ++i) {
      unsigned u = static_cast<unsigned>(text[2 * i] | text[2 * i + 1] << 8);
      unsigned next = i + 1 < units ? static_cast<unsigned>(text[2 * i + 2] | text[2 * i + 3] << 8) : 0;
      if (u == 0) return which + " holds a zero character" + fix;
      if (u >= 0xD800 && u < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
        ++i;
        continue;
      }
      if (u >= 0xD800 && u < 0xE000) return which + " holds half of a UTF-16 pair" + fix;
    }
    int length = SealedText(number, whole, sizeof whole);
    if (length > static_cast<int>(sizeof zq::buffer) - 1)
      return which + " is " + std::to_string(length) + " bytes of UTF-8, more than the " +
             std::to_string(sizeof zq::buffer - 1) + " the program shows; shorten it";
  }
  return "";
}

int Seal(const std::vector<std::string>& args) {
  const std::string usage =
      "usage: zq-pack seal OUT --identity-of BLOCK RECORD --catalogue BLOB [--payload NUMBER FILE]...";
  if (args.size() < 7 || args[2] != "--identity-of" || args[5] != "--catalogue") return Fail(usage);
  const std::string& out_path = args[1];
  remove(out_path.c_str());
  std::string block, record;
  if (!ReadFile(args[3], &block)) return Fail("cannot read " + args[3]);
  if (!ReadFile(args[4], &record)) return Fail("cannot read " + args[4]);
  if (!ReadFile(args[6], &sealed_catalogue)) return Fail("cannot read " + args[6]);
  for (size_t i = 7; i < args.size(); i += 3) {
    if (i + 2 >= args.size() || args[i] != "--payload") return Fail(usage);
    int number = atoi(args[i + 1].c_str());
    if (number < 100 || number > 103) return Fail("payload " + args[i + 1] + ": the seal covers 100 to 103");
    if (!ReadFile(args[i + 2], &sealed_payloads[number])) return Fail("cannot read " + args[i + 2]);
    if (sealed_payloads[number].size() > static_cast<size_t>(INT32_MAX))
      return Fail(args[i + 2] + ": larger than a program can carry");
  }
  std::string fault = JudgeSealedTexts(args[6]);
  if (!fault.empty()) return Fail(fault);
  unsigned char seal[zq::kSealSize];
  zq::PatchIdentity(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()),
                    reinterpret_cast<const unsigned char*>(record.data()), static_cast<int>(record.size()),
                    seal);
  zq::ContentDigest(seal, SealedPayload, SealedText, seal + zq::kDigestSize);
  return WriteWhole(out_path, std::string(reinterpret_cast<const char*>(seal), sizeof seal));
}

// Compresses a well-formed archive; the status of the run.
int CompressArchive(const std::string& path, const std::string& out_path, const std::string& level_text) {
  // No older set may outlive a failed run, to be taken for this one's.
  remove(out_path.c_str());
  char* end = nullptr;
  long level = strtol(level_text.c_str(), &end, 10);
  if (level_text.empty() || *end != '\0' || level < 1 || level > 22)
    return Fail("--level " + level_text + ": give a compression level from 1 to " + "22");
  std::string archive;
  if (!ReadFile(path, &archive)) return Fail("cannot read " + path);
  std::string fault;
  if (zq_pack::IsPacked(archive)) {
    // A set compressed already (a maker's PATCH_ARCHIVE) is carried as it
    // is, once it reads whole.
    zq_pack::Expand(archive, &fault);
    if (!fault.empty()) return Fail(path + ": " + fault);
    int status = WriteWhole(out_path, archive);
    if (status == 0) printf("%s: compressed already, carried as it is\n", out_path.c_str());
    return status;
  }
  int32_t count = 0;
  std::vector<Listed> entries;
  fault = Walk(archive, &count, &entries);
  if (!fault.empty()) return Fail(path + ": " + fault + "; " + kRepackFix);
  std::string packed = zq_pack::Compress(archive, static_cast<int>(level), &fault);
  if (!fault.empty()) return Fail(path + ": " + fault);
  int status = WriteWhole(out_path, packed);
  if (status == 0)
    printf("%s: %d files, %zu bytes compressed to %zu (%.1f%%)\n", out_path.c_str(), count, archive.size(),
           packed.size(), archive.empty() ? 0.0 : 100.0 * static_cast<double>(packed.size()) / static_cast<double>(archive.size()));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string verb = args.empty() ? "" : args[0];
  if (verb == "pack" && args.size() == 3) return Pack(args[1], args[2]);
  if (verb == "pack-dir" && args.size() == 3) return PackFolder(args[1], args[2]);
  if (verb == "list" && args.size() == 2) return ListOrCheck(args[1], true, "", "");
  if (verb == "check" && args.size() == 2) return ListOrCheck(args[1], false, "", "");
  if (verb == "record" && args.size() == 3) return Record(args[1], args[2]);
  if (verb == "seal") return Seal(args);
  if (verb == "compress" && args.size() == 3) return CompressArchive(args[1], args[2], std::to_string(zq_pack::kDefaultLevel));
  if (verb == "compress" && args.size() == 5 && args[3] == "--level") return CompressArchive(args[1], args[2], args[4]);
  if (verb == "check" && args.size() == 6 && args[2] == "--block" && args[4] == "--map")
    return ListOrCheck(args[1], false, args[3], args[5]);
  return Fail("usage: zq-pack pack MANIFEST OUT | pack-dir FOLDER OUT | compress ARCHIVE OUT [--level N] | list ARCHIVE |"
              " check ARCHIVE [--block BLOCK --map MAP] | record ARCHIVE OUT | seal OUT ...");
}
