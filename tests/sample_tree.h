// A small folder of files as a patch maker lays one out: accented names, an
// empty file, folders within folders.
#ifndef ZQ_TESTS_SAMPLE_TREE_H
#define ZQ_TESTS_SAMPLE_TREE_H

#include <string>
#include <utility>
#include <vector>

#include "run_util.h"

namespace zq_e2e {

/// The sample's files (path with '/', content), in the order the packer
/// stores them: each folder's names in byte order.
inline std::vector<std::pair<std::string, std::string>> SampleFiles() {
  return {
      {"Quorlam/deep/er/still/x.cfg", "deep setting\n"},
      {"Quorlam/textures/société/bannière.tga", "banner"},
      {"Quorlam/ÉLDER/cœur.txt", "heart\n"},
      {"empty.dat", ""},
  };
}

/// Writes the sample below `dir`, files in the order given (or reversed).
inline void MakeSampleTree(const std::string& dir, bool reversed = false) {
  std::vector<std::pair<std::string, std::string>> files = SampleFiles();
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[reversed ? files.size() - 1 - i : i];
    WriteFile(dir + "/" + f.first, f.second);
  }
}

}  // namespace zq_e2e

#endif
