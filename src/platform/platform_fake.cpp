#include "platform/platform_fake.h"

#include <string.h>
#include <strings.h>

#include "digest.h"
#include "leftovers.h"
#include "misc.h"
#include "platform/platform.h"
#include "seal.h"

namespace fake {

std::map<std::string, Node> files;
std::vector<std::string> effects;
std::string screen;
std::string screen_at_flush;
std::vector<int> keys;
std::map<int, std::string> texts;
std::map<int, std::string> payloads;
std::set<std::string> failing_writes;
std::set<std::string> failing_copies;
std::set<std::string> failing_places;
bool failing_flush = false;
zq::host::Why run_lock = zq::host::kWhyNone;
std::map<std::string, zq::host::Why> unreadable;
std::vector<std::string> met;
std::set<std::string> listed;
bool files_never_grow = false;
int failing_step = -1;
int steps = 0;
std::vector<DiskSpace> disks(1);
std::map<std::string, int> mounts;
int room_queries = 0;
bool sealed = true;
bool image_whole = true;

namespace {

size_t next_key = 0;
std::string made_seal;
bool lock_taken = false;

std::string Parent(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return true;
  auto it = files.find(path);
  return it != files.end() && it->second.directory;
}

bool IsFile(const std::string& path) {
  auto it = files.find(path);
  return it != files.end() && !it->second.directory;
}

// The disk that holds `path`'s folder.
int DiskNumber(const std::string& path) {
  for (std::string folder = Parent(path);; folder = Parent(folder)) {
    auto it = mounts.find(folder);
    if (it != mounts.end()) return it->second;
    if (folder.empty()) return 0;
  }
}

// Takes `bytes` in whole blocks on the disk of `path`; false when it has
// no room for them.
bool TakeRoom(const std::string& path, size_t bytes) {
  DiskSpace& disk = disks[static_cast<size_t>(DiskNumber(path))];
  long long block = disk.block > 0 ? disk.block : 1;
  long long needed = (static_cast<long long>(bytes) + block - 1) / block * block;
  if (needed > disk.free_bytes) return false;
  disk.free_bytes -= needed;
  return true;
}

// Whether `path`'s backup can be made: the content copied beside the backup
// name, which must not be a directory.
bool CanSave(const std::string& path, const std::string& backup) {
  return !failing_copies.count(backup) && !IsDirectory(backup) && IsDirectory(Parent(backup)) &&
         IsFile(path);
}

}  // namespace

void Reset() {
  files.clear();
  effects.clear();
  screen.clear();
  screen_at_flush.clear();
  keys.clear();
  texts.clear();
  payloads.clear();
  failing_writes.clear();
  failing_copies.clear();
  failing_places.clear();
  failing_flush = false;
  run_lock = zq::host::kWhyNone;
  lock_taken = false;
  unreadable.clear();
  met.clear();
  listed.clear();
  files_never_grow = false;
  failing_step = -1;
  steps = 0;
  disks.assign(1, DiskSpace());
  mounts.clear();
  room_queries = 0;
  sealed = true;
  image_whole = true;
  next_key = 0;
}

void AddDirectory(const std::string& path) {
  if (path.empty()) return;
  AddDirectory(Parent(path));
  files[path].directory = true;
}

void AddFile(const std::string& path, const std::string& data, bool read_only) {
  AddDirectory(Parent(path));
  Node node;
  node.data = data;
  node.read_only = read_only;
  files[path] = node;
}

}  // namespace fake

namespace zq {
namespace host {

using namespace fake;

void ConsoleBegin() {}
void ConsoleEnd() {}

void WriteText(const char* text, int size) { screen.append(text, static_cast<size_t>(size)); }

void DropTypeAhead() { effects.push_back("drop"); }

int ReadKey() {
  effects.push_back("key");
  return next_key < keys.size() ? keys[next_key++] : -1;
}

const unsigned char* FindPayload(int number, int* size) {
  auto it = payloads.find(number);
  if (it == payloads.end() && number == zq::kSealPayload && sealed) {
    // As the build seals a program: from what it carries now.
    unsigned char seal[zq::kSealSize] = {};
    zq::ContentDigest(seal, FindPayload, LoadText, seal + zq::kDigestSize);
    made_seal.assign(reinterpret_cast<const char*>(seal), sizeof seal);
    *size = zq::kSealSize;
    return reinterpret_cast<const unsigned char*>(made_seal.data());
  }
  if (it == payloads.end()) return nullptr;
  *size = static_cast<int>(it->second.size());
  return reinterpret_cast<const unsigned char*>(it->second.data());
}

int LoadText(int number, char* out, int out_size) {
  auto it = texts.find(number);
  std::string text = it == texts.end() ? "" : it->second;
  if (static_cast<int>(text.size()) > out_size - 1) text.resize(static_cast<size_t>(out_size - 1));
  memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

bool ImageWhole() { return image_whole; }

void ReleasePayload(const unsigned char*, int) {}

bool MakeDirectory(const char* path) {
  effects.push_back(std::string("mkdir ") + path);
  if (files.count(path) || !IsDirectory(Parent(path))) return false;
  files[path].directory = true;
  return true;
}

namespace {

// Whether the fake's next fallible step is the one a test makes fail.
bool StepFails() { return fake::failing_step >= 0 && fake::steps++ == fake::failing_step; }

}  // namespace

bool BeginBatch(int) { return true; }

bool Interrupted() { return false; }

bool Holds(const char* path, const unsigned char* data, int size) {
  return IsFile(path) && files[path].data == std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

Why WriteNew(int, const char* path, const unsigned char* data, int size, bool replacing) {
  if (!IsDirectory(Parent(path))) return kWhyFailed;
  if (replacing && (!IsFile(path) || files[path].read_only)) return kWhyDenied;
  effects.push_back(std::string("new ") + path);
  if (!TakeRoom(path, static_cast<size_t>(size))) return kWhyFull;
  // Beside the file, as the hosts write it; cut short when the write fails.
  bool fails = failing_writes.count(path) || StepFails();
  Node part;
  part.data.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(fails ? size / 2 : size));
  files[std::string(path) + zq::kPartSuffix] = part;
  return fails ? kWhyFailed : kWhyNone;
}

Why KeepOld(const char* path, bool link, const char* name, const char*, const char* kept) {
  if (!CanSave(path, name)) return kWhyFailed;
  effects.push_back(std::string("save ") + path + " -> " + name);
  if (StepFails()) return kWhyFailed;
  if ((link || !disks[static_cast<size_t>(DiskNumber(name))].links) && !TakeRoom(name, files[path].data.size()))
    return kWhyFull;
  Node copy;
  copy.data = files[path].data;
  files[std::string(name) + kept] = copy;
  return kWhyNone;
}

bool FlushBatch() {
  effects.push_back("flush");
  return !failing_flush && !StepFails();
}

Why PlaceNew(int, const char* path, bool replacing) {
  if (failing_places.count(path) || IsDirectory(path) || (!replacing && files.count(path))) return kWhyFailed;
  effects.push_back(std::string("place ") + path);
  std::string part = std::string(path) + zq::kPartSuffix;
  if (!IsFile(part) || StepFails()) return kWhyFailed;
  files[path].data = files[part].data;
  files[path].link = false;
  files.erase(part);
  return kWhyNone;
}

void DropNew(int, const char* path) { files.erase(std::string(path) + zq::kPartSuffix); }

void EndBatch() {}

namespace {

std::string held_path;
bool held_for_writing = false;


}  // namespace

void HoldFile(const char* path, bool read_only, Held* out) {
  Look look;
  LookAt(path, 0, nullptr, 0, &look, true);
  // A link is followed to what it shows.
  out->kind = look.kind == kLink ? kFile : look.kind;
  out->why = look.why;
  out->size = look.size;
  out->shared = false;
  if (out->kind == kCannotTell || out->kind == kNothing) return;
  if (out->kind != kFile || StepFails()) {
    out->kind = out->kind != kFile ? kOther : kCannotTell;
    out->why = kWhyFailed;
    return;
  }
  auto it = files.find(path);
  if (!read_only && it->second.read_only) {
    out->kind = kCannotTell;
    out->why = kWhyDenied;
    return;
  }
  effects.push_back(std::string("hold ") + path);
  held_path = path;
  held_for_writing = !read_only;
  out->kind = kFile;
  out->size = static_cast<long long>(it->second.data.size());
  out->shared = it->second.link || it->second.links > 1;
}

Why ReadHeld(long long offset, unsigned char* out, int size) {
  const std::string& data = files[held_path].data;
  if (StepFails() || offset < 0 || offset + size > static_cast<long long>(data.size())) return kWhyFailed;
  memcpy(out, data.data() + offset, static_cast<size_t>(size));
  return kWhyNone;
}

Why WriteHeld(long long offset, const unsigned char* data, int size) {
  effects.push_back("update " + held_path + " @" + std::to_string(offset) + " " + std::to_string(size));
  if (!held_for_writing) return kWhyFailed;
  if (failing_writes.count(held_path) || StepFails()) {
    // Torn: the first half written, the rest not.
    files[held_path].data.replace(static_cast<size_t>(offset), static_cast<size_t>(size / 2),
                                  reinterpret_cast<const char*>(data), static_cast<size_t>(size / 2));
    return kWhyFailed;
  }
  files[held_path].data.replace(static_cast<size_t>(offset), static_cast<size_t>(size),
                                reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  return kWhyNone;
}

Why CopyHeld(const char* name, const char* suffix, long long offset, const unsigned char* data, int size) {
  std::string to = std::string(name) + suffix;
  std::string effect = "copy " + held_path + " -> " + to;
  if (size > 0) effect += " @" + std::to_string(offset) + " " + std::to_string(size);
  effects.push_back(effect);
  if (failing_copies.count(name) || IsDirectory(to) || !IsDirectory(Parent(to)) || StepFails()) return kWhyFailed;
  if (!TakeRoom(to, files[held_path].data.size())) return kWhyFull;
  Node copy;
  copy.data = files[held_path].data;
  copy.data.replace(static_cast<size_t>(offset), static_cast<size_t>(size), reinterpret_cast<const char*>(data),
                    static_cast<size_t>(size));
  files[to] = copy;
  return kWhyNone;
}

void LetGo() {
  effects.push_back("let go " + held_path);
  held_path.clear();
}

Why Place(const char* name, const char* suffix, const char* path) {
  std::string from = std::string(name) + suffix;
  effects.push_back("place " + from + " -> " + path);
  // An open file keeps its name from being replaced, as on Windows.
  if (!IsFile(from) || IsDirectory(path) || failing_places.count(path) || held_path == path || StepFails())
    return kWhyFailed;
  files[path] = files[from];
  files.erase(from);
  return kWhyNone;
}

Why RemoveOwn(const char* name, const char* suffix) {
  std::string path = std::string(name) + suffix;
  effects.push_back("remove " + path);
  if (StepFails()) return kWhyFailed;
  files.erase(path);
  return kWhyNone;
}

bool FlushChanges() {
  effects.push_back("flush");
  return !failing_flush && !StepFails();
}

void LookAt(const char* path, long long window_offset, unsigned char* window, int window_size, Look* out,
            bool window_only) {
  out->kind = kNothing;
  out->why = kWhyNone;
  out->size = -1;
  memset(out->digest, 0, sizeof out->digest);
  auto blocked = fake::unreadable.find(path);
  if (blocked != fake::unreadable.end()) {
    out->kind = kCannotTell;
    out->why = blocked->second;
    return;
  }
  auto it = files.find(path);
  if (it == files.end()) return;
  if (it->second.directory) {
    out->kind = kOther;
    return;
  }
  out->kind = it->second.link ? kLink : kFile;
  if (it->second.nowhere) return;
  const std::string& data = it->second.data;
  out->size = static_cast<long long>(data.size());
  std::string outside = data;
  for (int i = 0; i < window_size; ++i) {
    size_t at = static_cast<size_t>(window_offset) + static_cast<size_t>(i);
    window[i] = at < data.size() ? static_cast<unsigned char>(data[at]) : 0;
  }
  if (window_size > 0 && static_cast<size_t>(window_offset) < data.size())
    outside.erase(static_cast<size_t>(window_offset), static_cast<size_t>(window_size));
  if (window_only) return;
  zq::DigestBegin();
  zq::DigestAdd(outside.data(), outside.size());
  zq::DigestEnd(out->digest);
}

void HonourInterruption() {}

int SpellingOf(const char* path, int n, char* out, int out_size) {
  // The fake disk ignores letter case in ASCII: the exact spelling first,
  // then the others in order.
  std::string wanted = path, folder = fake::Parent(wanted);
  auto spells = [&](const std::string& name) {
    return name != wanted && fake::Parent(name) == folder && name.size() == wanted.size() &&
           strcasecmp(name.c_str(), path) == 0;
  };
  std::vector<std::string> spellings;
  if (files.count(wanted)) spellings.push_back(wanted);
  for (const auto& entry : files)
    if (spells(entry.first)) spellings.push_back(entry.first);
  // As a host that reads a folder once: what it listed stays listed.
  for (const std::string& name : spellings) fake::listed.insert(name);
  spellings.clear();
  if (fake::listed.count(wanted)) spellings.push_back(wanted);
  for (const std::string& name : fake::listed)
    if (spells(name)) spellings.push_back(name);
  if (n >= static_cast<int>(spellings.size())) return 0;
  const std::string& spelt = spellings[static_cast<size_t>(n)];
  if (static_cast<int>(spelt.size()) >= out_size) return -1;
  memcpy(out, spelt.c_str(), spelt.size() + 1);
  return 1;
}

bool LeftoverMet(char* out, int out_size) {
  if (fake::met.empty()) return false;
  std::string next = fake::met.front();
  fake::met.erase(fake::met.begin());
  if (static_cast<int>(next.size()) >= out_size) return false;
  memcpy(out, next.c_str(), next.size() + 1);
  return true;
}

int SameAs(const char* path, const char* other) {
  if (fake::unreadable.count(path) || fake::unreadable.count(other)) return -1;
  if (!IsFile(path) || files[path].link) return -1;
  if (!IsFile(other)) return 0;
  return files[path].data == files[other].data ? 1 : 0;
}

Why MoveOver(const char* from, const char* path) {
  if (!IsFile(from) || files[from].link || (files.count(path) && files[path].link)) return kWhyFailed;
  if (failing_places.count(path) || files[path].read_only) return kWhyFailed;
  effects.push_back(std::string("put back ") + path + " <- " + from);
  files[path] = files[from];
  files.erase(from);
  return kWhyNone;
}

Why MoveAside(const char* from, const char* to) {
  if (!IsFile(from) || files[from].link || files.count(to) || failing_places.count(to)) return kWhyFailed;
  effects.push_back(std::string("aside ") + from + " -> " + to);
  files[to] = files[from];
  files.erase(from);
  return kWhyNone;
}

Why RemoveFile(const char* path) {
  if (!IsFile(path) || files[path].link || failing_places.count(path)) return kWhyFailed;
  effects.push_back(std::string("remove ") + path);
  files.erase(path);
  return kWhyNone;
}

Kind RemoveFolder(const char* path, Why* why) {
  *why = kWhyNone;
  auto blocked = fake::unreadable.find(path);
  if (blocked != fake::unreadable.end()) {
    *why = blocked->second;
    return kCannotTell;
  }
  auto it = files.find(path);
  if (it == files.end()) return kNothing;
  if (it->second.link) return kLink;
  if (!it->second.directory) return kFile;
  for (const auto& entry : files)
    if (fake::Parent(entry.first) == path) return kOther;
  effects.push_back(std::string("rmdir ") + path);
  if (failing_places.count(path)) {
    *why = kWhyFailed;
    return kCannotTell;
  }
  files.erase(it);
  return kNothing;
}

long long ReadWhole(const char* path, unsigned char* out, long long size, Look* look) {
  LookAt(path, 0, nullptr, 0, look);
  if (look->kind != kFile) return -1;
  const std::string& data = files[path].data;
  if (static_cast<long long>(data.size()) > size) return -1;
  memcpy(out, data.data(), data.size());
  return static_cast<long long>(data.size());
}

Why WriteDurably(const char* path, long long offset, const unsigned char* data, int size, bool, bool cut) {
  if (failing_writes.count(path) || IsDirectory(path) || (files.count(path) && files[path].link)) return kWhyFailed;
  if (files.count(path) && files[path].read_only) return kWhyDenied;
  if (fake::files_never_grow && files.count(path) && offset + size > static_cast<long long>(files[path].data.size()))
    return kWhyFailed;
  effects.push_back("record");
  // What the file grows by, in whole blocks, is taken on its disk.
  size_t had = files.count(path) ? files[path].data.size() : 0, has = static_cast<size_t>(offset + size);
  long long block = disks[static_cast<size_t>(fake::DiskNumber(path))].block;
  if (block < 1) block = 1;
  long long blocks_had = (static_cast<long long>(had) + block - 1) / block;
  long long blocks_has = (static_cast<long long>(has) + block - 1) / block;
  if (blocks_has > blocks_had && !fake::TakeRoom(path, static_cast<size_t>((blocks_has - blocks_had) * block)))
    return kWhyFull;
  std::string& content = files[path].data;
  size_t end = static_cast<size_t>(offset + size);
  if (cut || content.size() < end) content.resize(end);
  content.replace(static_cast<size_t>(offset), static_cast<size_t>(size), reinterpret_cast<const char*>(data),
                  static_cast<size_t>(size));
  return kWhyNone;
}

void StandingOf(const char* path, Standing* out) {
  out->why = kWhyNone;
  out->links = 0;
  out->read_only = false;
  if (fake::unreadable.count(path)) {
    out->kind = kCannotTell;
    out->why = fake::unreadable[path];
  } else if (!files.count(path)) {
    out->kind = kNothing;
  } else if (files[path].link) {
    out->kind = kLink;
  } else if (files[path].directory) {
    out->kind = kOther;
  } else {
    out->kind = kFile;
    out->links = files[path].links;
    out->read_only = files[path].read_only;
  }
}

Why MakeWritable(const char* path) {
  if (!IsFile(path) || files[path].link) return kWhyFailed;
  effects.push_back(std::string("writable ") + path);
  files[path].read_only = false;
  return kWhyNone;
}

Why RunLock(const char*, bool hold) {
  if (!hold) {
    if (fake::lock_taken) effects.push_back("unlock");
    fake::lock_taken = false;
    return kWhyNone;
  }
  effects.push_back("lock");
  fake::lock_taken = run_lock == kWhyNone;
  return run_lock;
}

bool HasNameLike(const char* prefix, const char* suffix) {
  for (const auto& [name, node] : files) {
    if (name.find('\\') != std::string::npos || name.size() < strlen(prefix) + strlen(suffix)) continue;
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string p = prefix, x = suffix;
    for (char& c : p) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower.compare(0, p.size(), p) == 0 && lower.compare(lower.size() - x.size(), x.size(), x) == 0) return true;
  }
  return false;
}

bool Flush() {
  effects.push_back("flush");
  screen_at_flush = screen;
  return !failing_flush;
}

int DiskHolding(const char* path) { return fake::DiskNumber(path); }

int RoomToKeep(const char* path, long long* bytes) {
  *bytes = 0;
  if (fake::unreadable.count(path)) return -1;
  auto it = files.find(path);
  if (it == files.end()) return 0;
  const fake::Node& node = it->second;
  if (node.directory || node.nowhere) return 2;
  bool copied = node.link || !fake::disks[static_cast<size_t>(fake::DiskNumber(path))].links;
  *bytes = copied ? static_cast<long long>(node.data.size()) : 0;
  return 1;
}

bool DiskRoom(int disk, long long* free_bytes, long long* block_size) {
  ++fake::room_queries;
  if (disk < 0 || disk >= static_cast<int>(fake::disks.size()) || !fake::disks[static_cast<size_t>(disk)].known)
    return false;
  const fake::DiskSpace& d = fake::disks[static_cast<size_t>(disk)];
  *free_bytes = d.free_bytes;
  *block_size = d.block;
  return true;
}

}  // namespace host
}  // namespace zq
