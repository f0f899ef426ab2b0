// Writes the payloads that the end-to-end tests build extra patchers with:
// archives no packer would make, archives written byte for byte as the
// Windows packer of the original patch wrote them, and correction blocks of 1
// and 0 bytes.
//
//   make_fixtures OUTDIR
#include <stdio.h>

#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "wynpatch.h"

namespace {

using zq_bytes::Entry;
using zq_bytes::Int32;

bool Write(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  // Every way out of the working directory, each followed by a good entry.
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {"..\\outside.txt", "escaped"},
      {"good\\one.txt", "one"},
      {"sub\\..\\..\\outside.txt", "escaped"},
      {"\\tmp\\zq-escape-probe.txt", "escaped"},
      {"C:\\outside.txt", "escaped"},
      {"sub/../../outside.txt", "escaped"},
      {"sub\\one.txt.zq-part", "escaped"},
      {"good\\two.txt", "two"},
  };
  std::string archive = Int32(static_cast<int>(hostile.size()));
  for (const auto& e : hostile) archive += Entry(e.first, e.second);
  // Says five entries, holds two.
  std::string truncated = Int32(5) + Entry("t1.txt", "first") + Entry("t2.txt", "second");
  // Names in Windows-1252: some the installation holds in UTF-8 in another
  // case, some new, and, between them, names Windows cannot keep.
  const std::vector<std::pair<std::string, std::string>> accented = {
      {"quorlam\\textures\\soci\xE9t\xE9\\banni\xE8re.tga", "new banner"},
      {"quorlam\\nul.txt", "device"},
      {"quorlam\\\xC9LDER\\c\x9Cur.txt", "new heart"},
      {"quorlam\\readme.", "trailing dot"},
      {"quorlam\\l\x92" "entr\xE9" "e.txt", "entrance"},
      {"quorlam\\dir2 \\y.txt", "trailing space"},
      {"quorlam\\TEXTURES\\SOCI\xC9T\xC9\\neuve.tga", "new texture"},
      {"quorlam\\cr\xE9" "dits\\\xC0 lire 5\x80.txt", "read me"},
      {"quorlam\\CR\xC9" "DITS\\\x8Cuvres.txt", "works"},
  };
  std::string accents = Int32(static_cast<int>(accented.size()));
  for (const auto& e : accented) accents += Entry(e.first, e.second);
  // Names a player's disk may hold something odd at, names as long as a
  // disk takes, and one name twice in other letter case.
  const std::vector<std::pair<std::string, std::string>> odd = {
      {"odd\\fifo.txt", "not a pipe"},
      {"odd\\link.txt", "new link"},
      {"odd\\target.txt", "new target"},
      {"odd\\" + std::string(246, 'a') + ".txt", "250"},
      {"odd\\" + std::string(247, 'b') + ".txt", "251"},
      {"odd\\Dup.txt", "first"},
      {"odd\\DUP.txt", "second"},
  };
  std::string odd_names = Int32(static_cast<int>(odd.size()));
  for (const auto& e : odd) odd_names += Entry(e.first, e.second);
  // A map for a patcher that knows the map its block was made for: the same
  // bytes as the tests' RandomBytes(kCorrectionOffset + 4000, 77).
  std::mt19937 gen(77);
  std::string map(static_cast<size_t>(zq::kCorrectionOffset) + 4000, '\0');
  for (char& c : map) c = static_cast<char>(gen() | 1);
  bool ok = Write(dir + "/map.bin", map) && Write(dir + "/hostile.bin", archive) && Write(dir + "/truncated.bin", truncated) &&
            Write(dir + "/accents.bin", accents) && Write(dir + "/odd.bin", odd_names) &&
            Write(dir + "/block1.bin", "X") && Write(dir + "/block0.bin", "");
  if (!ok) fprintf(stderr, "make_fixtures: cannot write to %s\n", dir.c_str());
  return ok ? 0 : 1;
}
