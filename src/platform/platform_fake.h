// A host that lives in memory and records every effect, in order, so a test
// can assert exactly what the program attempted. Linked only into unit tests.
#ifndef ZQ_PLATFORM_PLATFORM_FAKE_H
#define ZQ_PLATFORM_PLATFORM_FAKE_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Node {
  bool directory = false;
  bool read_only = false;
  std::string data;
};

/// The file system, by path exactly as the program gives it; "" is the
/// working directory and always exists.
extern std::map<std::string, Node> files;
/// Every effect attempted, e.g. "mkdir a\b", "copy a -> a.bak",
/// "share x -> x.bak" (a copy for a file about to be
/// replaced), "replace x", "commit x", "abandon x", "update x", "write x @5 3", "close x".
extern std::vector<std::string> effects;
/// Keys that ReadKey hands out; -1 once they are used up.
extern std::vector<int> keys;
/// Catalogue texts and payloads by number.
extern std::map<int, std::string> texts;
extern std::map<int, std::string> payloads;

/// Paths whose writes (WriteAt, WriteAll), close or commit, or copy-to fail.
extern std::set<std::string> failing_writes;
extern std::set<std::string> failing_closes;
extern std::set<std::string> failing_copies;

/// Empties everything above.
void Reset();
/// Adds a file (and its directories) to the fake file system.
void AddFile(const std::string& path, const std::string& data, bool read_only = false);
void AddDirectory(const std::string& path);

}  // namespace fake

#endif
