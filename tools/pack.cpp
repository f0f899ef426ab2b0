// zq-pack: builds and inspects file-set archives.
//
//   zq-pack pack MANIFEST OUT   packs the files a manifest lists, in its order
//   zq-pack list ARCHIVE        one line per entry (size, name), then totals
//   zq-pack check ARCHIVE       exit 0 when the archive is well formed
//
// A manifest has one entry a line: the stored name ('\' between directories),
// a tab, and the file it comes from (relative to the manifest's folder).
// Blank lines and lines starting with '#' are ignored.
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

namespace {

const size_t kLongestName = 2043;
const char kPartSuffix[] = ".zq-part";

int Fail(const std::string& why) {
  fprintf(stderr, "zq-pack: %s\n", why.c_str());
  return 1;
}

std::string Fold(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Why a stored name cannot be in a well-formed archive, or "" when it can.
std::string NameFault(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kLongestName) return "the name has more than 2043 bytes";
  if (name.find('\0') != std::string::npos) return "the name holds a zero byte";
  if (name.find('/') != std::string::npos) return "the name holds '/' (use '\\')";
  if (name.find(':') != std::string::npos) return "the name holds ':'";
  if (name.front() == '\\' || name.back() == '\\') return "the name begins or ends with '\\'";
  if (name.find("\\\\") != std::string::npos) return "the name holds a doubled '\\'";
  std::stringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '\\'))
    if (part == "..") return "the name has a '..' component";
  std::string suffix = kPartSuffix;
  if (name.size() >= suffix.size() && Fold(name.substr(name.size() - suffix.size())) == suffix)
    return "the name ends in " + suffix + ", which the installer keeps for unfinished files";
  return "";
}

void PutInt32(std::string* out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

int32_t GetInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string where = manifest_path + ":" + std::to_string(line_number) + ": ";
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return Fail(where + "expected \"name<TAB>file\"");
    std::string name = line.substr(0, tab);
    std::string source = line.substr(tab + 1);
    std::string fault = NameFault(name);
    if (!fault.empty()) return Fail(where + "entry \"" + name + "\": " + fault);
    if (!folded_names.insert(Fold(name)).second)
      return Fail(where + "entry \"" + name + "\": another entry has the same name when case is ignored");
    if (source.empty() || source[0] != '/') source = base + source;
    std::string data;
    if (!ReadFile(source, &data)) return Fail(where + "entry \"" + name + "\": cannot read " + source);
    if (data.size() > static_cast<size_t>(INT32_MAX))
      return Fail(where + "entry \"" + name + "\": the file is larger than 2147483647 bytes");
    if (count == INT32_MAX) return Fail(where + "too many entries");
    body += name;
    body.push_back('\0');
    PutInt32(&body, static_cast<int32_t>(data.size()));
    body += data;
    ++count;
  }
  std::string archive;
  PutInt32(&archive, count);
  archive += body;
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
  size_t length = archive.size(), at = 4;
  if (length < 4) return "the archive has fewer than 4 bytes";
  *count = GetInt32(p);
  std::set<std::string> folded_names;
  for (int32_t i = 1; i <= *count; ++i) {
    std::string which = "entry " + std::to_string(i);
    const void* zero = at < length ? memchr(p + at, 0, length - at) : nullptr;
    if (zero == nullptr) return which + ": its name runs past the end of the archive";
    size_t name_end = static_cast<size_t>(static_cast<const unsigned char*>(zero) - p);
    std::string name(archive, at, name_end - at);
    which += " \"" + name + "\"";
    if (length - name_end - 1 < 4) return which + ": its size runs past the end of the archive";
    int32_t size = GetInt32(p + name_end + 1);
    at = name_end + 5;
    if (size > 0 && static_cast<size_t>(size) > length - at) return which + ": its data runs past the end of the archive";
    std::string fault = NameFault(name);
    if (!fault.empty()) return which + ": " + fault;
    if (!folded_names.insert(Fold(name)).second) return which + ": another entry has the same name when case is ignored";
    at += size > 0 ? static_cast<size_t>(size) : 0;
    entries->push_back({name, size});
  }
  if (at != length) return std::to_string(length - at) + " bytes follow the last entry";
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
      printf("%d\t%s\n", e.size, e.name.c_str());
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
