// Sample game installations for the end-to-end tests.
#ifndef ZQ_TESTS_INSTALLATION_H
#define ZQ_TESTS_INSTALLATION_H

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "run_util.h"

namespace zq_e2e {

const long long kOffset = 9260772;
const char kTarget[] = "Quorlam/maps/sp_dax_3.bsp";

struct StandIn {
  std::string name;      // as stored, with '\'
  std::string relative;  // where it lands, with '/'
  std::string content;
};

/// The files a build packed: the list it was made from ("size<TAB>name"
/// lines) and the folder the generator wrote them to.
inline std::vector<StandIn> LoadFileSet(const std::string& list_path, const std::string& files_dir) {
  std::vector<StandIn> files;
  std::ifstream list(list_path);
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    StandIn f;
    f.name = line.substr(line.find('\t') + 1);
    f.relative = f.name;
    for (char& c : f.relative)
      if (c == '\\') c = '/';
    f.content = ReadFile(files_dir + "/" + f.relative);
    // The installation spells the top folder as the target path does; the
    // archive's names reach it whatever their case.
    if (f.relative.rfind("quorlam/", 0) == 0) f.relative.replace(0, 7, "Quorlam");
    files.push_back(f);
  }
  return files;
}

/// Bytes of a stand-in map: never zero, as in a real one.
inline std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen() | 1);
  return s;
}

inline std::string Block() { return ReadFile(ZQ_CORRECTION_BLOCK); }

inline std::string Corrected(std::string original) {
  std::string block = Block();
  original.replace(static_cast<size_t>(kOffset), block.size(), block);
  return original;
}

/// Makes the map in `dir` a second name of the new file `shared` holding
/// `content`, as a hard link or a symbolic link; false when it cannot be.
inline bool ShareMap(const TempDir& dir, const std::string& shared, const std::string& content, bool symbolic) {
  WriteFile(shared, content);
  const std::string map = dir / kTarget;
  MakeDirectories(map.substr(0, map.rfind('/')));
  unlink(map.c_str());
  return (symbolic ? symlink : link)(shared.c_str(), map.c_str()) == 0;
}

/// Whether the map in `dir` is a regular file with no other name.
inline bool MapStandsAlone(const TempDir& dir) {
  struct stat st;
  return lstat((dir / kTarget).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

}  // namespace zq_e2e

#endif
