// Helpers shared by the unit tests.
#ifndef ZQ_TEST_UTIL_H
#define ZQ_TEST_UTIL_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "disk.h"
#include "file_set.h"
#include "platform/platform_fake.h"

namespace zq_test {

/// The program starts again, as a new process of it would, on the disk as
/// it stands: nothing it listed, held or noted before is known to it. Call
/// it between two runs (a patch, then its take-back), and after a test
/// changes names on the fake disk behind the program's back.
inline void NewRun() { zq::disk::BeginRun(); }

// The program keeps what it learnt of the disk (its names, its disks and
// whether their flushes failed, what it changed) to the end of its run: each
// run of a case begins as a new run of the program, on the disk as the case
// laid it, and the disk is laid again as it was once its checks are done
// (with `carry`, the run's names and contents stay, on disk for good, and
// the rest starts afresh). Returns what `body` answered, or -1 once the case
// has failed.
inline int Apart(const std::function<void(int* answer)>& body, bool carry = false) {
  int answer = 0;
  std::shared_ptr<void> laid = fake::Save();
  zq::disk::BeginRun();
  body(&answer);
  if (carry) {
    // Only the names and contents go on, on disk for good: the rest starts
    // afresh, as in a new process.
    std::map<std::string, fake::Node> left = fake::files;
    fake::Reset();
    fake::files = left;
    fake::Settle();
  } else {
    fake::Restore(laid);
  }
  return testing::Test::HasFailure() ? -1 : answer;
}

/// The regular files on the disk in memory, their contents by name.
inline std::map<std::string, std::string> FileContents() {
  std::map<std::string, std::string> tree;
  for (const auto& [path, node] : fake::files)
    if (node.type == zq::host::kTypeFile) tree[path] = node.data;
  return tree;
}

/// An empty fake (fake::Reset) and a program that starts afresh on it.
inline void FreshDisk() {
  fake::Reset();
  NewRun();
}

/// Once every test has run, the memory the program's last run reserved
/// goes back (fake::Reset frees it), so the leak checker finds none.
class FreeTheLastRun : public testing::Environment {
 public:
  void TearDown() override { fake::Reset(); }
};
inline const bool kLastRunFreed = (testing::AddGlobalTestEnvironment(new FreeTheLastRun), true);

/// Whether the fake's call `line` is the call `want` names, as fake::Called
/// matches: the same line, or one that begins with `want` and a space.
inline bool IsCall(const std::string& line, const std::string& want) {
  return line == want || line.compare(0, want.size() + 1, want + " ") == 0;
}

/// The index in fake::calls of the first call from `from` on that is
/// `want` (as IsCall matches), or fake::calls.size() when none is.
inline size_t FindCall(const std::string& want, size_t from = 0) {
  for (size_t i = from; i < fake::calls.size(); ++i)
    if (IsCall(fake::calls[i], want)) return i;
  return fake::calls.size();
}

/// The same from the end: the last such call, or fake::calls.size().
inline size_t FindLastCall(const std::string& want) {
  for (size_t i = fake::calls.size(); i-- > 0;)
    if (IsCall(fake::calls[i], want)) return i;
  return fake::calls.size();
}

/// The index in fake::calls of the first call from `from` on whose line
/// begins with `start` (any continuation, unlike FindCall), or -1 for none;
/// and of the last.
inline long FirstStarting(const std::string& start, size_t from = 0) {
  for (size_t i = from; i < fake::calls.size(); ++i)
    if (fake::calls[i].compare(0, start.size(), start) == 0) return static_cast<long>(i);
  return -1;
}
inline long LastStarting(const std::string& start) {
  for (size_t i = fake::calls.size(); i-- > 0;)
    if (fake::calls[i].compare(0, start.size(), start) == 0) return static_cast<long>(i);
  return -1;
}

/// What follows the operation in each call of `op` since `since`, in
/// order: CallsOf("mkdir") gives the folders made, "rename!" the moves
/// over a name as "a -> b".
inline std::vector<std::string> CallsOf(const std::string& op, size_t since = 0) {
  std::vector<std::string> found;
  for (size_t i = since; i < fake::calls.size(); ++i)
    if (fake::calls[i].compare(0, op.size() + 1, op + " ") == 0) found.push_back(fake::calls[i].substr(op.size() + 1));
  return found;
}

/// The index of the first call from `from` on that changes a name or a
/// file's content (a write, a move, a removal, a folder made or removed),
/// or fake::calls.size() when none does.
inline size_t FirstChange(size_t from = 0) {
  for (size_t i = from; i < fake::calls.size(); ++i)
    for (const char* op : {"write", "truncate", "rename", "rename!", "link", "remove", "mkdir", "rmdir", "name-file"})
      if (IsCall(fake::calls[i], op)) return i;
  return fake::calls.size();
}

/// The console's key calls alone, in order: "drop" and "key".
inline std::vector<std::string> ConsoleCalls() {
  std::vector<std::string> console;
  for (const std::string& call : fake::calls)
    if (call == "drop" || call == "key") console.push_back(call);
  return console;
}

/// The regular files of the fake disk, by path: what a player would find.
inline std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> tree;
  for (const auto& [path, node] : fake::files)
    if (node.type == zq::host::kTypeFile) tree[path] = node.data;
  return tree;
}

/// Every name of the fake disk: a file's content (with "<read-only>" after
/// it when so marked), "<folder>", "-> target" for a link, "<other>".
inline std::map<std::string, std::string> Names() {
  std::map<std::string, std::string> names;
  for (const auto& [path, node] : fake::files) {
    if (path.empty()) continue;
    switch (node.type) {
      case zq::host::kTypeFile:
        names[path] = node.data + (node.read_only ? "<read-only>" : "");
        break;
      case zq::host::kTypeFolder:
        names[path] = "<folder>";
        break;
      case zq::host::kTypeLink:
        names[path] = "-> " + node.target;
        break;
      default:
        names[path] = "<other>";
    }
  }
  return names;
}

/// A catalogue whose texts show their number and placeholders, e.g.
/// "{6 %s}", so output shows exactly which messages came with which values.
inline void UseTaggedCatalogue() {
  for (int n = 1; n <= 17; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
  fake::texts[6] = "{6 %s}";
  fake::texts[8] = "{8 %1}";
  fake::texts[9] = "{9 %1 %1}";
  fake::texts[14] = "{14 %1}";
  fake::texts[15] = "{15 %s}";
  fake::texts[16] = "{16 %s}";
  fake::texts[17] = "{17 %i %i}";
  fake::texts[18] = "O";
}

/// Output captured from standard output, with each separator line shown as
/// "S".
inline std::string Tagged(const std::string& out) {
  std::string line = "\n" + std::string(50, '-') + "\n";
  std::string result = out;
  for (size_t at; (at = result.find(line)) != std::string::npos;) result.replace(at, line.size(), "S");
  return result;
}

using zq_bytes::Archive;
using zq_bytes::Entry;
using zq_bytes::Int32;

/// The compressed set (file_set.h) of `entries`, without a compressor: each
/// file in a frame of its own, stored in raw blocks (a frame's header with
/// its content size, then blocks of at most 128 KiB marked as stored as
/// they are), which the decoder reads as any other frame.
inline std::string PackedSet(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string table, listing, frames;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& data = entries[i].second;
    // The frame's magic, then a single-segment header with a 4-byte size.
    std::string frame = std::string("\x28\xB5\x2F\xFD\xA0", 5) + Int32(static_cast<int>(data.size()));
    const size_t kBlock = 128 << 10;
    size_t at = 0;
    do {
      size_t n = data.size() - at < kBlock ? data.size() - at : kBlock;
      unsigned header = static_cast<unsigned>(n) << 3 | (at + n == data.size() ? 1u : 0u);
      for (int b = 0; b < 3; ++b) frame += static_cast<char>(header >> (8 * b) & 0xFF);
      frame += data.substr(at, n);
      at += n;
    } while (at < data.size());
    table += Int32(static_cast<int>(frame.size())) + Int32(static_cast<int>(data.size()));
    unsigned char digest[zq::kDigestSize];
    zq::DigestOf(data.data(), data.size(), digest);
    listing += entries[i].first + std::string(1, '\0') + Int32(static_cast<int>(data.size())) +
               std::string(reinterpret_cast<const char*>(digest), sizeof digest) + Int32(static_cast<int>(i)) +
               Int32(0);
    frames += frame;
  }
  return std::string(reinterpret_cast<const char*>(zq::kPackedMagic), 4) + Int32(zq::kPackedVersion) +
         Int32(static_cast<int>(entries.size())) + Int32(static_cast<int>(entries.size())) +
         Int32(static_cast<int>(listing.size())) + table + listing + frames;
}

}  // namespace zq_test

#endif
