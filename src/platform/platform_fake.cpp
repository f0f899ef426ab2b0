/*
 * Keeps a whole machine in maps and strings: names and their nodes, the room on disks, keys to be
 * typed, the screen. A test sets the scene through namespace fake, and the code under test meets
 * the same state through zq::host. Calls on names and files pass through Call first, which runs
 * the test's hook, records a line and may answer a fault before any work is done. Handles, locks
 * and synced contents go by file id, not by name. Changes land in `files` at once and reach
 * `on_disk` by a flush or sync; PowerCut makes `on_disk` the truth. The state is global, so Reset
 * parts one test from the next.
 */
#include "platform/platform_fake.h"

#include <memory>

#include <stdlib.h>
#include <string.h>

#include <list>
#include <set>
#include <utility>

#include "platform/platform.h"
#include "seal.h"

namespace fake {

using namespace zq::host;

// Stored path to node, "" being the working directory, which needs no entry. Two names of one file
// are two entries with the same id and a copy of the data each, so a change to a file has to go to
// all entries with its id.
std::map<std::string, Node> files;
// Indexed by disk number; disk 0 holds whatever no mount covers.
std::vector<DiskSpace> disks(1);
// Folder path to the number of the disk mounted there; the nearest one at or above a path decides
// (see DiskNumber).
std::map<std::string, int> mounts;
int room_queries = 0;
int open_files_allowed = 1024;
// Stands for an account that may write files marked read-only; MayWrite asks it, Open does not.
bool writes_anything = false;
// What a power cut would leave: the names flushed so far, with file contents as last synced.
std::map<std::string, Node> on_disk;
// One line per recorded call: the operation's word, then its arguments. Faults find the operation
// by that first word, and FailNthCall counts by index here.
std::vector<std::string> calls;
// Run with the index and line of a call before that call is recorded or does its work, so a test
// can change the disk or interrupt the run at that very point.
std::function<void(size_t, const std::string&)> before_call;
std::string screen;
// The screen as of the last call that shows what was written; text in `screen` beyond it was taken
// but not yet shown.
std::string screen_at_flush;
std::vector<int> keys;
std::map<int, std::string> texts;
std::map<int, std::string> payloads;
// While true, FindPayload makes up a seal when the test gave no payload under the seal's number.
bool sealed = true;
bool image_whole = true;
bool interruptions_held = false;
std::string remove_when_interrupted;
long long paused_ms = 0;
// Bytes CommitMemory may still hand out. The start value, 2 to the 40th, is far above the 4 MiB
// one reservation gets, so commits fail only after a test lowers it.
long long memory_left = 1LL << 40;

namespace {

// ---- State behind the seam -------------------------------------------------

struct Handle {
  // Tells a listing from an open file: HandleOf gives each kind only to the calls meant for it.
  bool listing = false;
  std::string label;  // the name it was opened at, for the calls' lines
  int flags = 0;
  // The node's id. Content is looked up by it at each call, so a handle goes on working after its
  // file is renamed or loses its last name.
  unsigned long long id = 0;
  bool via_link = false;
  bool unnamed = false;
  int disk = 0;
  Type type = kTypeFile;
  // A listing's names, as they stood when it was opened, packed as
  // ReadListing hands them out.
  std::vector<std::string> entries;
  // Index in `entries` of the first name not handed out yet.
  size_t next = 0;
};

// A standing fault for calls whose line starts with `op`. An empty `path` fits any call of that
// kind; `times` counts down to 0, where the fault is spent but stays in the list.
struct Fault {
  std::string op, path;
  Why why;
  int times;  // -1: always
};

// Files and listings held open. Open refuses a new one when their number reaches
// open_files_allowed.
std::map<File, Handle> handles;
// The content of files without a name: unnamed ones, and those whose last
// name went while they were open.
std::map<unsigned long long, std::string> orphans;
// File id to the handle that holds its lock; going by id, a lock taken through one name also
// stands against the file's other names.
std::map<unsigned long long, File> lock_holder;
// Each file's content as of its last Sync, by id.
std::map<unsigned long long, std::string> synced;
// An entry goes when its call comes, so it hits once.
std::map<int, Why> nth_faults;  // by index in calls
std::vector<Fault> faults;
// Never set back, not by Reset or Restore either, so a number given out is not given to a second
// file. 0 means a node has no id yet.
unsigned long long next_id = 1;
// True while the hook runs: seam calls the hook makes then do their work without being recorded,
// failed or hooked again.
bool in_hook = false;
bool came = false;
// Backs the pointer FindPayload returns for a made seal; the next request for the seal overwrites
// it.
std::string made_seal;
// A list, because adding to it never moves the strings already there, and RawText has handed out
// pointers into them.
std::list<std::u16string> raw_texts;
// Start and size of each block ReserveMemory gave; Reset frees them.
std::map<char*, size_t> reservations;

// What Call answers for a call that is not to fail: no Why of the seam.
const int kNoFault = -1;

// ---- Paths -----------------------------------------------------------------

std::string Parent(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

std::string Leaf(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Join(const std::string& folder, const std::string& leaf) {
  return folder.empty() ? leaf : folder + "\\" + leaf;
}

// Climbs from the path towards "" and takes the first mount met. With mounts at "a" and "a\b", the
// path "a\b\c" is on the disk of "a\b" and "a\x" on that of "a".
int DiskNumber(const std::string& path) {
  for (std::string at = path;; at = Parent(at)) {
    auto it = mounts.find(at);
    if (it != mounts.end()) return it->second;
    if (at.empty()) return 0;
  }
}

// Makes the disk on first use, with DiskSpace's defaults. Growing the vector moves its elements,
// so a reference got here must not be kept across a call for a higher number.
DiskSpace& DiskAt(int number) {
  if (number < 0 || static_cast<size_t>(number) >= disks.size()) disks.resize(static_cast<size_t>(number) + 1);
  return disks[static_cast<size_t>(number)];
}

// Folds ASCII letters alone: a byte of a longer UTF-8 character is 0x80 or above and passes
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Gives every node met without an id one of its own.
void GiveIds() {
  // Code that changes nodes by id calls this first. Otherwise all nodes still at 0 would pass for
  // names of one file.
  for (auto& entry : files)
    if (entry.second.id == 0) entry.second.id = next_id++;
}

// The stored spelling of `path`: itself, or on a disk that ignores case,
// the one name that differs from it in ASCII case only. False when none.
// A node a test laid straight into `files` gets its id when first found.
bool Find(const std::string& path, std::string* key) {
  // The working directory is found without a node: `*key` is then "". Callers test for the empty
  // key before they index `files`, because the index would make an entry there.
  auto it = path.empty() ? files.end() : files.find(path);
  if (path.empty() || it != files.end()) {
    if (it != files.end() && it->second.id == 0) it->second.id = next_id++;
    *key = path;
    return true;
  }
  // An exact match was tried first, so the slow pass over all names runs only on a disk that
  // ignores case. On false `*key` is left as it was, and Open counts on that.
  if (!DiskAt(DiskNumber(path)).facts.ignores_case) return false;
  for (auto& entry : files)
    if (SameFolded(entry.first, path)) {
      if (entry.second.id == 0) entry.second.id = next_id++;
      *key = entry.first;
      return true;
    }
  return false;
}

// Whether anything lies in the folder `key` ("" the working folder): the
// names below it follow its own in the map's order.
bool HoldsAnything(const std::string& key) {
  // The working directory's own entry, if a test made one, does not count as content.
  if (key.empty()) return files.size() > (files.count("") ? 1u : 0u);
  // The separator is part of the prefix, so "saves2" is not taken for something in "saves".
  auto it = files.lower_bound(key + "\\");
  return it != files.end() && it->first.compare(0, key.size() + 1, key + "\\") == 0;
}

// The node at the name itself, a link not followed; null where there is none and for the working
// directory, which has no node. The pointer lasts until that name is erased.
Node* NodeAt(const std::string& path) {
  std::string key;
  if (!Find(path, &key) || key.empty()) return nullptr;
  return &files[key];
}

bool IsFolder(const std::string& path) {
  if (path.empty()) return true;
  Node* node = NodeAt(path);
  return node != nullptr && node->type == kTypeFolder;
}

// Where a new name `path` goes: its folder's stored spelling and its leaf.
// kWhyMissing where the folder is not one.
Why NewKey(const std::string& path, std::string* key) {
  // The leaf keeps the spelling asked for and the folder takes the stored one: on a disk that
  // ignores case, with "Saves" there, "SAVES\New" becomes "Saves\New". A link to a folder does not
  // count as a folder here.
  std::string folder;
  if (!Find(Parent(path), &folder) || !IsFolder(folder)) return kWhyMissing;
  *key = Join(folder, Leaf(path));
  return kWhyNone;
}

// The path a link at `link` leads to ("" and false where it cannot lead
// anywhere the fake holds).
bool TargetOf(const std::string& link, const std::string& target, std::string* out) {
  // Links are relative to their own folder; an absolute target lies outside what the fake holds.
  if (target.empty() || target[0] == '/' || target[0] == '\\') return false;
  std::vector<std::string> parts;
  std::string folder = Parent(link);
  // Splits the link's folder into its names, the start that ".." and the target's parts then work
  // on. For a link in the working directory the loop does not run.
  for (size_t at = 0; !folder.empty();) {
    size_t cut = folder.find('\\', at);
    parts.push_back(folder.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
    if (cut == std::string::npos) break;
    at = cut + 1;
  }
  std::string part;
  // Goes one step past the end so that the last part is handled like those before a separator.
  // Link "a\b\l" with target "../c": the parts a, b lose b to "..", gain c, and give "a\c".
  for (size_t i = 0; i <= target.size(); ++i) {
    if (i < target.size() && target[i] != '\\' && target[i] != '/') {
      part += target[i];
      continue;
    }
    if (part == "..") {
      // A target that climbs above the working directory leads nowhere the fake knows.
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  out->clear();
  for (const std::string& p : parts) *out = Join(*out, p);
  return true;
}

// Follows links at `path` to what they lead to: the path, false for a
// dangling link or a loop.
bool Follow(const std::string& path, std::string* out) {
  std::string at = path;
  // The limit of 40 hops ends a loop of links. A path with nothing at it ends the walk with true:
  // Open may make the file there, while ContentAt and MayWrite look the result up again and find
  // no node.
  for (int hops = 0; hops < 40; ++hops) {
    Node* node = NodeAt(at);
    if (node == nullptr || node->type != kTypeLink) {
      *out = at;
      return true;
    }
    std::string next;
    if (!TargetOf(at, node->target, &next)) return false;
    at = next;
  }
  return false;
}

// ---- Contents --------------------------------------------------------------

std::string* ContentOf(unsigned long long id) {
  // Looks among the named files first, then among those without a name; null when the id has
  // neither. The pointer is into the node or orphan and ends with it.
  for (auto& entry : files)
    if (entry.second.id == id && entry.second.type == kTypeFile) return &entry.second.data;
  auto orphan = orphans.find(id);
  return orphan == orphans.end() ? nullptr : &orphan->second;
}

// Writes to each name of the file, since every entry has its own copy of the data; a file without
// a name has its copy in `orphans`.
void SetContent(unsigned long long id, const std::string& data) {
  for (auto& entry : files)
    if (entry.second.id == id && entry.second.type == kTypeFile) entry.second.data = data;
  auto orphan = orphans.find(id);
  if (orphan != orphans.end()) orphan->second = data;
}

int NameCount(unsigned long long id) {
  int names = 0;
  for (const auto& entry : files) names += entry.second.id == id && entry.second.type == kTypeFile;
  return names;
}

// Brings `links` up to date in all entries of the file; needed whenever a name of it is added or
// taken away.
void CountNames(unsigned long long id) {
  int names = NameCount(id);
  for (auto& entry : files)
    if (entry.second.id == id) entry.second.links = names;
}

bool HeldOpen(unsigned long long id) {
  for (const auto& h : handles)
    if (!h.second.listing && h.second.id == id) return true;
  return false;
}

// Rounds up to whole blocks: with blocks of 4096, 1 byte and 4096 bytes need one, 4097 need two. A
// block size of 0 or less counts as 1.
long long Blocks(int disk, long long bytes) {
  long long block = DiskAt(disk).block > 0 ? DiskAt(disk).block : 1;
  return (bytes + block - 1) / block;
}

// Takes (or gives back) the room a content needs as it goes from `had` to
// `has` bytes; false, taking nothing, where the disk has no room.
bool Resize(int disk, long long had, long long has) {
  // Only the difference in blocks is paid: with blocks of 4096, going from 4000 to 5000 bytes
  // takes one more block, 4096 bytes. Shrinking makes `more` negative, which gives room back.
  // Blocks asks for the same disk, so `d` stays valid.
  DiskSpace& d = DiskAt(disk);
  long long block = d.block > 0 ? d.block : 1;
  long long more = (Blocks(disk, has) - Blocks(disk, had)) * block;
  if (more > d.free_bytes) return false;
  d.free_bytes -= more;
  return true;
}

// Takes the name `key` away: a file's content stays while another name or
// an open handle has it, else its room comes back.
void Unname(const std::string& key) {
  // A copy, because the entry is erased before its data and id are used.
  Node node = files[key];
  files.erase(key);
  if (node.type != kTypeFile) return;
  CountNames(node.id);
  if (NameCount(node.id) > 0) return;
  // The content moves to `orphans` and keeps its room on the disk; Close gives the room back with
  // the last handle.
  if (HeldOpen(node.id)) {
    orphans[node.id] = node.data;
  } else {
    Resize(DiskNumber(key), static_cast<long long>(node.data.size()), 0);
  }
}

// ---- Calls and faults ------------------------------------------------------

// Records the call, runs the test's hook and answers the fault that hits
// it, or kNoFault. Calls made from the hook are not recorded.
int Call(const std::string& line, const std::vector<std::string>& paths = {}) {
  // Each seam call that can fail comes here before it changes anything. An answer other than
  // kNoFault is the Why to return; calls with no such answer, like ShowWritten and Pause, come for
  // the record and the hook.
  if (in_hook) return kNoFault;
  size_t index = calls.size();
  // The hook runs before the fault tables are read, so it can still set a fault for the call it is
  // told about.
  if (before_call) {
    in_hook = true;
    before_call(index, line);
    in_hook = false;
  }
  calls.push_back(line);
  // A fault set by number goes before the standing ones and does not use up their count.
  auto nth = nth_faults.find(static_cast<int>(index));
  if (nth != nth_faults.end()) {
    Why why = nth->second;
    nth_faults.erase(nth);
    return why;
  }
  std::string op = line.substr(0, line.find(' '));
  for (Fault& fault : faults) {
    if (fault.op != op || fault.times == 0) continue;
    // A path has to match as the caller spelled it, before any case folding. Calls that pass no
    // `paths`, such as read, write, sync and close, are hit only by a fault with an empty path.
    bool named = fault.path.empty();
    for (const std::string& p : paths) named = named || p == fault.path;
    if (!named) continue;
    if (fault.times > 0) --fault.times;
    return fault.why;
  }
  return kNoFault;
}

// Null for a number that is not open and for the wrong kind of handle, which is why Read on a
// listing answers kWhyFailed.
Handle* HandleOf(File file, bool listing = false) {
  auto it = handles.find(file);
  return it == handles.end() || it->second.listing != listing ? nullptr : &it->second;
}

std::string LabelOf(File file) {
  auto it = handles.find(file);
  return it == handles.end() ? "(not open)" : it->second.label;
}

File NewHandle(const Handle& handle) {
  // The lowest free number from 3 up, as a system numbers files after the three standard streams.
  // A closed number comes back into use.
  File file = 3;
  while (handles.count(file)) ++file;
  handles[file] = handle;
  return file;
}

// Puts the names in `folder` on disk as they stand, each file's content as
// of its last Sync.
void FlushNames(const std::string& folder) {
  // Names in the folder that are gone from `files` must go from the disk too, so the folder's old
  // entries are dropped first. Entries deeper down are left alone: each folder is flushed by
  // itself.
  for (auto it = on_disk.begin(); it != on_disk.end();)
    it = Parent(it->first) == folder && !it->first.empty() ? on_disk.erase(it) : std::next(it);
  for (const auto& entry : files) {
    if (Parent(entry.first) != folder) continue;
    Node node = entry.second;
    if (node.type == kTypeFile) {
      auto s = synced.find(node.id);
      // A flushed name says nothing of the content: a file never synced is on disk as an empty
      // one, which is what a power cut then shows.
      node.data = s == synced.end() ? "" : s->second;
    }
    on_disk[entry.first] = node;
  }
}

// Notes the content and updates names already on disk. It adds no name: a new file needs its
// folder flushed as well to outlast a power cut.
void SyncContent(unsigned long long id) {
  std::string* data = ContentOf(id);
  if (data == nullptr) return;
  synced[id] = *data;
  for (auto& entry : on_disk)
    if (entry.second.id == id && entry.second.type == kTypeFile) entry.second.data = *data;
}

// What the seal's content digest reads: the texts as the program loads
// them, UTF-8 cut at a character's start to fit.
int LoadedText(int number, char* out, int out_size) {
  auto it = texts.find(number);
  std::string text = it == texts.end() ? "" : it->second;
  // One byte is kept for the closing NUL. A text of one ASCII letter and two letters of two bytes,
  // 5 bytes in all, for a buffer of 5: the cut at 4 falls inside the last letter, steps back to 3,
  // and 3 bytes are kept.
  if (static_cast<int>(text.size()) > out_size - 1) {
    size_t cut = static_cast<size_t>(out_size - 1);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow; its remaining bits open the code and each
    // following byte adds six. A sequence that the end of the text cuts short is made of the bytes
    // there are.
    int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    unsigned long code = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= more && i + static_cast<size_t>(k) < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(more) + 1;
    // Codes beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
    // bits give 0xD83D and lower ten 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

}  // namespace

// ---- The test's side ---------------------------------------------------------

namespace {

// Everything a run may change of the disk and the console, as it stood.
struct Saved {
  // Save fills this by position, so the order of the fields here and of the values there must stay
  // the same; two neighbours of one type swapped would still compile.
  std::map<std::string, Node> files, on_disk;
  std::vector<DiskSpace> disks;
  std::map<std::string, int> mounts;
  int room_queries;
  std::vector<std::string> calls;
  std::string screen, screen_at_flush, remove_when_interrupted;
  std::vector<int> keys;
  std::map<int, std::string> texts, payloads;
  bool interruptions_held, came;
  long long paused_ms, memory_left;
  std::map<File, Handle> handles;
  std::map<unsigned long long, std::string> orphans, synced;
  std::map<unsigned long long, File> lock_holder;
  std::map<int, Why> nth_faults;
  std::vector<Fault> faults;
};

}  // namespace

// A full copy, so one saved state can be restored again and again.
std::shared_ptr<void> Save() {
  auto saved = std::make_shared<Saved>();
  *saved = {files, on_disk, disks, mounts, room_queries, calls, screen, screen_at_flush, remove_when_interrupted,
            keys, texts, payloads, interruptions_held, came, paused_ms, memory_left, handles, orphans, synced,
            lock_holder, nth_faults, faults};
  return saved;
}

// Takes only what Save gave, since the cast checks nothing. What Saved does not list keeps its
// present value: the hook, `sealed`, `image_whole`, `open_files_allowed`, `writes_anything`, and
// next_id, so files made later do not get the id of a restored one.
void Restore(const std::shared_ptr<void>& state) {
  const Saved& saved = *static_cast<const Saved*>(state.get());
  files = saved.files;
  on_disk = saved.on_disk;
  disks = saved.disks;
  mounts = saved.mounts;
  room_queries = saved.room_queries;
  calls = saved.calls;
  screen = saved.screen;
  screen_at_flush = saved.screen_at_flush;
  remove_when_interrupted = saved.remove_when_interrupted;
  keys = saved.keys;
  texts = saved.texts;
  payloads = saved.payloads;
  interruptions_held = saved.interruptions_held;
  came = saved.came;
  paused_ms = saved.paused_ms;
  memory_left = saved.memory_left;
  handles = saved.handles;
  orphans = saved.orphans;
  synced = saved.synced;
  lock_holder = saved.lock_holder;
  nth_faults = saved.nth_faults;
  faults = saved.faults;
}

// Ends the life of what the seam lent out: pointers from RawText and ReserveMemory are dead after
// it.
void Reset() {
  files.clear();
  disks.assign(1, DiskSpace());
  mounts.clear();
  room_queries = 0;
  open_files_allowed = 1024;
  writes_anything = false;
  on_disk.clear();
  calls.clear();
  before_call = nullptr;
  screen.clear();
  screen_at_flush.clear();
  keys.clear();
  texts.clear();
  payloads.clear();
  sealed = true;
  image_whole = true;
  interruptions_held = false;
  remove_when_interrupted.clear();
  paused_ms = 0;
  memory_left = 1LL << 40;
  handles.clear();
  orphans.clear();
  lock_holder.clear();
  synced.clear();
  nth_faults.clear();
  faults.clear();
  in_hook = false;
  came = false;
  raw_texts.clear();
  // The blocks came from calloc in ReserveMemory, so they go back by free, before the map forgets
  // them.
  for (auto& r : reservations) free(r.first);
  reservations.clear();
}

namespace {

// Lays `node` at `path`, folders above it made, on disk at once.
void Lay(const std::string& path, Node node) {
  // Records no call and takes no room from the disk. A node laid over an existing name replaces
  // it, under a new id.
  if (path.empty()) return;
  // AddDirectory comes back here for the folder above, and so on up; the working directory is
  // always a folder, which ends the climb.
  if (!IsFolder(Parent(path))) AddDirectory(Parent(path));
  std::string key;
  if (NewKey(path, &key) != kWhyNone) return;
  node.id = next_id++;
  files[key] = node;
  on_disk[key] = node;
  // Counted as synced, so that a later flush of the folder keeps the content and does not write an
  // empty file.
  if (node.type == kTypeFile) synced[node.id] = node.data;
}

}  // namespace

void AddDirectory(const std::string& path) {
  if (IsFolder(path)) return;
  Node node;
  node.type = kTypeFolder;
  Lay(path, node);
}

void AddFile(const std::string& path, const std::string& data, bool read_only) {
  Node node;
  node.data = data;
  node.read_only = read_only;
  Lay(path, node);
}

void AddLink(const std::string& path, const std::string& target) {
  Node node;
  node.type = kTypeLink;
  node.target = target;
  Lay(path, node);
}

void AddFifo(const std::string& path) {
  Node node;
  node.type = kTypeOther;
  Lay(path, node);
}

void AddHardLink(const std::string& path, const std::string& second) {
  // The copy must carry a real id, because the shared id is all that makes two entries one file.
  GiveIds();
  Node* node = NodeAt(path);
  if (node == nullptr) return;
  Node copy = *node;
  std::string key;
  if (NewKey(second, &key) != kWhyNone) return;
  files[key] = copy;
  // Only now is the count right, so the new name goes to disk after it, and the names already
  // there get the new count below.
  CountNames(copy.id);
  on_disk[key] = files[key];
  for (auto& entry : on_disk)
    if (entry.second.id == copy.id) entry.second.links = files[key].links;
}

void SetReadOnly(const std::string& path, bool read_only) {
  GiveIds();
  Node* node = NodeAt(path);
  if (node == nullptr) return;
  unsigned long long id = node->id;
  // The mark belongs to the file and not to a name, so all its names get it, now and on disk.
  for (auto* map : {&files, &on_disk})
    for (auto& entry : *map)
      if (entry.second.id == id) entry.second.read_only = read_only;
}

std::string ContentAt(const std::string& path) {
  std::string at;
  Node* node = Follow(path, &at) ? NodeAt(at) : nullptr;
  return node != nullptr && node->type == kTypeFile ? node->data : "<none>";
}

bool Durable(const std::string& path) {
  // Takes the stored spelling. A name absent from both pictures counts as durable too, which is
  // how a test checks that a removal reached the disk. Attributes are not compared.
  auto now = files.find(path);
  auto then = on_disk.find(path);
  if (now == files.end() || then == on_disk.end()) return now == files.end() && then == on_disk.end();
  return now->second.type == then->second.type && now->second.data == then->second.data &&
         now->second.target == then->second.target;
}

// Everything as it stands is taken as on disk, names and contents, without a recorded call.
void Settle() {
  GiveIds();
  on_disk = files;
  for (const auto& entry : files)
    if (entry.second.type == kTypeFile) synced[entry.second.id] = entry.second.data;
}

// Whatever was not flushed or synced is gone, new names and removals alike: a file removed without
// a flush of its folder is back.
void PowerCut() {
  files = on_disk;
  // A folder's names can be on disk while the folder's own name is not:
  // they go with it.
  for (bool dropped = true; dropped;) {
    // Repeats until a pass drops nothing. If "a" never reached the disk, "a\b" goes, and with it
    // "a\b\c", whose folder is then missing.
    dropped = false;
    for (auto it = files.begin(); it != files.end();) {
      if (!IsFolder(Parent(it->first))) {
        it = files.erase(it);
        dropped = true;
      } else {
        ++it;
      }
    }
  }
  // A second name may not have reached the disk, so the counts are taken anew.
  for (auto& entry : files)
    if (entry.second.type == kTypeFile) CountNames(entry.second.id);
  on_disk = files;
  // No program outlives the cut, so no handle, no lock and no file without a name is left.
  handles.clear();
  orphans.clear();
  lock_holder.clear();
}

// The place to hand to CallsSince or Called later, to look at what one step did.
size_t Mark() { return calls.size(); }

std::vector<std::string> CallsSince(size_t mark) {
  // A mark beyond the end, possible once Reset or Restore has shortened the list, gives an empty
  // result.
  return std::vector<std::string>(calls.begin() + static_cast<long>(mark < calls.size() ? mark : calls.size()),
                                  calls.end());
}

bool Called(const std::string& line, size_t since) {
  // Fits a whole line or its beginning up to a space: "open a" finds "open a read" but not "open
  // ab read".
  for (size_t i = since; i < calls.size(); ++i)
    if (calls[i] == line || calls[i].compare(0, line.size() + 1, line + " ") == 0) return true;
  return false;
}

// Counts from the next call, which is 0: with 10 calls recorded, n = 2 hits the one that gets
// index 12.
void FailNthCall(int n, Why why) { nth_faults[static_cast<int>(calls.size()) + n] = why; }

void FailCalls(const std::string& op, const std::string& path, Why why, int times) {
  faults.push_back({op, path, why, times});
}

void ClearFaults() {
  nth_faults.clear();
  faults.clear();
}

void Interrupt() {
  // Noted before the run may end, since EndInterrupted does not return. Under a hold the run goes
  // on until it asks InterruptionCame or a Pause answers -1.
  came = true;
  if (!interruptions_held) EndInterrupted();
}

}  // namespace fake

// ---- The seam --------------------------------------------------------------

namespace zq {
namespace host {

using fake::Call;
using fake::Handle;
using fake::kNoFault;

// ---- The console ---------------------------------------------------------------

void ConsoleBegin() {}
void ConsoleEnd() { fake::screen_at_flush = fake::screen; }

void WriteText(const char* text, int size) { fake::screen.append(text, static_cast<size_t>(size)); }

void ShowWritten() {
  // A fault set for it has no effect, there being no answer to give; the call is recorded and
  // hooked all the same.
  Call("show");
  fake::screen_at_flush = fake::screen;
}

void DropTypeAhead() {
  // The keys of the test stay, like bytes from a pipe.
  Call("drop");
  fake::screen_at_flush = fake::screen;
}

int ReadKey() {
  // A fault answers -1, the same as no more keys, and takes no key from the list.
  int fault = Call("key");
  fake::screen_at_flush = fake::screen;
  if (fault != kNoFault) return -1;
  // Each key is taken as it is read: those a run leaves are the next run's.
  if (fake::keys.empty()) return -1;
  int key = fake::keys.front();
  fake::keys.erase(fake::keys.begin());
  return key;
}

// ---- What the program carries --------------------------------------------------

const unsigned char* FindPayload(int number, int* size) {
  auto it = fake::payloads.find(number);
  // A payload the test gave under this number goes first; with `sealed` false and none given, the
  // program has no seal.
  if (it == fake::payloads.end() && number == zq::kSealPayload && fake::sealed) {
    // As the build seals a program: from what it carries now.
    unsigned char seal[zq::kSealSize] = {};
    // The digest reads payloads through this same function, so it must not ask for the seal's
    // number while that has no payload of its own: the request would come back here without end.
    // Made afresh at each request, the seal fits texts and payloads changed in between.
    zq::ContentDigest(seal, FindPayload, fake::LoadedText, seal + zq::kDigestSize);
    fake::made_seal.assign(reinterpret_cast<const char*>(seal), sizeof seal);
    *size = zq::kSealSize;
    return reinterpret_cast<const unsigned char*>(fake::made_seal.data());
  }
  if (it == fake::payloads.end()) return nullptr;
  *size = static_cast<int>(it->second.size());
  return reinterpret_cast<const unsigned char*>(it->second.data());
}

const unsigned short* RawText(int number, int* length) {
  auto it = fake::texts.find(number);
  if (it == fake::texts.end()) return nullptr;
  // Kept to the end of the test, as a program keeps its own.
  fake::raw_texts.push_back(fake::Utf16(it->second));
  *length = static_cast<int>(fake::raw_texts.back().size());
  return reinterpret_cast<const unsigned short*>(fake::raw_texts.back().c_str());
}

bool ImageWhole() { return fake::image_whole; }

void ReleasePayload(const unsigned char*, int) {}

// ---- Memory -------------------------------------------------------------------------

char* ReserveMemory(size_t size, size_t* reserved) {
  // Granted less than asked, as a system may: a run in memory needs little,
  // and a sanitizer's allocator maps and watches every byte it hands out.
  const size_t kGranted = static_cast<size_t>(4) << 20;
  // 4 MiB at most; the caller learns the granted size from `*reserved`. A size of 0 still gets a
  // block of one byte, so null means failure alone.
  if (size > kGranted) size = kGranted;
  // calloc leaves pages the test never touches unmapped.
  char* memory = static_cast<char*>(calloc(size > 0 ? size : 1, 1));
  if (memory == nullptr) return nullptr;
  // CommitMemory looks ranges up here. The zeros it promises are there already, from calloc.
  fake::reservations[memory] = size;
  *reserved = size;
  return memory;
}

bool CommitMemory(char* at, size_t size) {
  for (const auto& r : fake::reservations) {
    // The range must lie within one reservation; outside all of them the answer is false, as when
    // memory runs out.
    if (at < r.first || at + size > r.first + r.second) continue;
    // A refusal takes nothing from the budget, so a smaller request may still succeed after it.
    if (static_cast<long long>(size) > fake::memory_left) return false;
    fake::memory_left -= static_cast<long long>(size);
    return true;
  }
  return false;
}

// ---- Interruptions -------------------------------------------------------------------

void HoldInterruptions(bool hold) { fake::interruptions_held = hold; }

bool InterruptionCame() { return fake::came; }

void EndInterrupted() {
  // A fault for this call is ignored: the run ends in any case.
  Call("end-interrupted");
  if (!fake::remove_when_interrupted.empty()) {
    std::string key;
    // Removed the way Remove does it, so content still open moves to `orphans`. A folder is left
    // alone, and a name no longer there is no error.
    if (fake::Find(fake::remove_when_interrupted, &key) && !key.empty() && fake::files[key].type != kTypeFolder)
      fake::Unname(key);
  }
  fake::screen_at_flush = fake::screen;
  // Stands for the end of the process: the exception unwinds the run to the test, which must catch
  // it. A throw also keeps the promise of [[noreturn]].
  throw fake::Ended();
}

// Keeps its own copy of the text; null becomes "", which means none.
void RemoveWhenInterrupted(const char* path) { fake::remove_when_interrupted = path != nullptr ? path : ""; }

int Pause(int ms) {
  // No time passes. The interruption comes from the hook inside Call, so comparing before and
  // after tells whether it came in this very pause; one noted earlier does not cut later pauses
  // short. The asked time is added to paused_ms either way.
  bool before = fake::came;
  Call("pause " + std::to_string(ms));
  fake::paused_ms += ms;
  return before == fake::came ? ms : -1;
}

// ---- Names and files -------------------------------------------------------------------

namespace {

// Lets a call do its work first and answer the fault afterwards, as Close must.
Why Answer(int fault, Why otherwise) { return fault != kNoFault ? static_cast<Why>(fault) : otherwise; }

void Fill(const fake::Node& node, const std::string& key, Stat* out) {
  out->type = node.type;
  // A link's size is the length of its target text; folders and others have 0.
  out->size = node.type == kTypeFile ? static_cast<long long>(node.data.size())
                                     : node.type == kTypeLink ? static_cast<long long>(node.target.size()) : 0;
  out->links = node.type == kTypeFile ? node.links : 1;
  out->read_only = node.type != kTypeLink && node.read_only;
  out->at_own_name = true;
  out->disk = static_cast<unsigned long long>(fake::DiskNumber(key));
  out->id = node.id;
}

// In the order of the bits in OpenFlags: word i belongs to 1 << i. Flags 9 at "a" make the line
// "open a read create"; a new flag needs its word here and a higher bound in Open's loop.
const char* const kFlagWords[] = {"read", "write", "follow", "create", "new", "unnamed", "deny-writers"};

}  // namespace

Why StatOf(const char* path, Stat* out) {
  int fault = Call(std::string("stat ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  *out = Stat();
  std::string key;
  // Nothing at the name is an answer and not a failure.
  if (!fake::Find(path, &key)) {
    out->type = kTypeNone;
    return kWhyNone;
  }
  // The working directory has no node, so one is made up for the answer.
  if (key.empty()) {
    fake::Node folder;
    folder.type = kTypeFolder;
    Fill(folder, key, out);
    return kWhyNone;
  }
  Fill(fake::files[key], key, out);
  return kWhyNone;
}

Why StatOpen(File file, Stat* out) {
  std::string label = fake::LabelOf(file);
  int fault = Call("stat-open " + label, {label});
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr) return kWhyFailed;
  *out = Stat();
  out->type = h->type;
  // Size and link count come from the id, so they are right for a file renamed or removed since it
  // was opened.
  std::string* data = fake::ContentOf(h->id);
  out->size = h->type == kTypeFile && data != nullptr ? static_cast<long long>(data->size()) : 0;
  out->links = h->type == kTypeFile ? fake::NameCount(h->id) : 1;
  out->disk = static_cast<unsigned long long>(h->disk);
  out->id = h->id;
  // Checks that the name used at opening still leads to this file. Rename leaves the label as it
  // was, so after the file is moved, or another is put at the name, this is false.
  fake::Node* named = fake::NodeAt(h->label);
  out->at_own_name = !h->via_link && !h->unnamed && named != nullptr && named->id == h->id;
  for (const auto& entry : fake::files)
    if (entry.second.id == h->id) out->read_only = entry.second.read_only;
  return kWhyNone;
}

Why Open(const char* path, int flags, File* out) {
  std::string line = std::string("open ") + path;
  for (int bit = 0; bit < 7; ++bit)
    if (flags & (1 << bit)) line += std::string(" ") + fake::kFlagWords[bit];
  int fault = Call(line, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  *out = -1;
  // Listings held open count too.
  if (static_cast<int>(fake::handles.size()) >= fake::open_files_allowed) return kWhyFailed;
  Handle h;
  h.flags = flags;
  h.label = path;
  // Needs no create flag: the file lives in `orphans` until NameFile gives it a name, and goes
  // with its last handle if that never happens.
  if (flags & kOpenUnnamed) {
    std::string folder;
    if (!fake::Find(path, &folder) || !fake::IsFolder(folder)) return kWhyMissing;
    h.disk = fake::DiskNumber(folder);
    if (!fake::DiskAt(h.disk).facts.unnamed_files) return kWhyUnsupported;
    h.unnamed = true;
    h.id = fake::next_id++;
    h.label = fake::Join(folder, "(unnamed)");
    fake::orphans[h.id] = "";
    *out = fake::NewHandle(h);
    return kWhyNone;
  }
  std::string key;
  bool found = fake::Find(path, &key);
  // Comes before the look at links, so a link at the name counts as something there, even a
  // dangling one.
  if (found && (flags & kOpenNew)) return kWhyExists;
  if (found && !key.empty() && fake::files[key].type == kTypeLink) {
    if (!(flags & kOpenFollow)) return kWhyLink;
    h.via_link = true;
    std::string at;
    if (!fake::Follow(key, &at)) return kWhyMissing;
    found = fake::Find(at, &key);
    // A link to nothing: with a create flag the file is made where the link leads, and not in
    // place of the link.
    if (!found) key = at;
  }
  if (!found) {
    if (!(flags & (kOpenCreate | kOpenNew))) return kWhyMissing;
    // `key` is empty here unless a link led to a free path, since Find leaves it alone when it
    // finds nothing.
    Why why = fake::NewKey(key.empty() ? path : key, &key);
    if (why != kWhyNone) return why;
    fake::Node node;
    node.id = fake::next_id++;
    fake::files[key] = node;
  }
  if (key.empty()) {
    h.type = kTypeFolder;
  } else {
    const fake::Node& node = fake::files[key];
    h.type = node.type;
    h.id = node.id;
    if ((flags & kOpenWrite) && node.type == kTypeFolder) return kWhyFailed;
    // The read-only mark is checked at opening alone: a handle already open for writing goes on
    // writing after the mark is set.
    if ((flags & kOpenWrite) && node.read_only) return kWhyDenied;
  }
  h.disk = fake::DiskNumber(key);
  *out = fake::NewHandle(h);
  return kWhyNone;
}

Why Read(File file, long long offset, unsigned char* out, int size, int* got) {
  int fault = Call("read " + fake::LabelOf(file) + " @" + std::to_string(offset) + " " + std::to_string(size));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr || offset < 0 || size < 0) return kWhyFailed;
  if (!(h->flags & kOpenRead)) return kWhyDenied;
  *got = 0;
  // A fifo reads as empty at once, so the program cannot hang on it.
  if (h->type == kTypeOther) return kWhyNone;
  std::string* data = fake::ContentOf(h->id);
  if (h->type != kTypeFile || data == nullptr) return kWhyFailed;
  if (offset < static_cast<long long>(data->size())) {
    // Fewer bytes near the end: from 10 bytes, a read of 4 at offset 8 gets 2. At or past the end
    // `*got` stays 0.
    size_t n = data->size() - static_cast<size_t>(offset);
    if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
    memcpy(out, data->data() + offset, n);
    *got = static_cast<int>(n);
  }
  return kWhyNone;
}

namespace {

// Makes the open file's content `size` bytes, then puts `data` at
// `offset`: kWhyFull, with nothing changed, where its disk has no room.
Why Change(Handle* h, long long size, long long offset, const unsigned char* data, int length) {
  std::string* now = fake::ContentOf(h->id);
  if (h->type != kTypeFile || now == nullptr) return kWhyFailed;
  if (!(h->flags & kOpenWrite)) return kWhyDenied;
  std::string content = *now;
  // Room is settled before anything is written, so a refusal leaves the old content whole.
  if (!fake::Resize(h->disk, static_cast<long long>(content.size()), size)) return kWhyFull;
  // Growth fills with zero bytes, a gap before `offset` included. The replace after it needs
  // `offset` + `length` to lie within `size`, which Write sees to.
  content.resize(static_cast<size_t>(size));
  if (length > 0) content.replace(static_cast<size_t>(offset), static_cast<size_t>(length),
                                  reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  fake::SetContent(h->id, content);
  return kWhyNone;
}

}  // namespace

Why Write(File file, long long offset, const unsigned char* data, int size) {
  int fault = Call("write " + fake::LabelOf(file) + " @" + std::to_string(offset) + " " + std::to_string(size));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr || offset < 0 || size < 0) return kWhyFailed;
  std::string* now = fake::ContentOf(h->id);
  // The file's new length: with 10 bytes there, writing 4 at offset 8 gives 12; at offset 2 the
  // end would be 6, so the old 10 stays, because a write never shortens.
  long long end = offset + size;
  if (now != nullptr && end < static_cast<long long>(now->size())) end = static_cast<long long>(now->size());
  return Change(h, end, offset, data, size);
}

Why Truncate(File file, long long size) {
  int fault = Call("truncate " + fake::LabelOf(file) + " " + std::to_string(size));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr || size < 0) return kWhyFailed;
  return Change(h, size, 0, nullptr, 0);
}

Why Sync(File file) {
  int fault = Call("sync " + fake::LabelOf(file));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr) return kWhyFailed;
  // Refused before anything is noted, so on such a disk the content is not on disk after this
  // call.
  if (!fake::DiskAt(h->disk).facts.flushes_files) return kWhyUnsupported;
  fake::SyncContent(h->id);
  return kWhyNone;
}

Why Close(File file) {
  // Asked before the handle goes; the count keeps the index from making an entry for a number that
  // is not open.
  bool listing = fake::handles.count(file) && fake::handles[file].listing;
  int fault = Call("close " + fake::LabelOf(file));
  auto it = fake::handles.find(file);
  if (it == fake::handles.end()) return kWhyFailed;
  // Closed whatever the answer, as a system closes it.
  unsigned long long id = it->second.id;
  int disk = it->second.disk;
  fake::handles.erase(it);
  if (!listing) {
    // A lock goes with the handle that took it, not with another handle on the same file.
    auto lock = fake::lock_holder.find(id);
    if (lock != fake::lock_holder.end() && lock->second == file) fake::lock_holder.erase(lock);
    auto orphan = fake::orphans.find(id);
    // The handle is erased already, so HeldOpen speaks of the others. With none left, nameless
    // content gives its room back and is gone.
    if (orphan != fake::orphans.end() && !fake::HeldOpen(id)) {
      fake::Resize(disk, static_cast<long long>(orphan->second.size()), 0);
      fake::orphans.erase(orphan);
    }
  }
  return Answer(fault, kWhyNone);
}

Why CopyAttributes(File from, File to) {
  int fault = Call("copy-attributes " + fake::LabelOf(from) + " -> " + fake::LabelOf(to));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* a = fake::HandleOf(from);
  Handle* b = fake::HandleOf(to);
  if (a == nullptr || b == nullptr) return kWhyFailed;
  // The read-only mark is the one attribute kept here; it goes to all names of the target file.
  bool read_only = false;
  for (const auto& entry : fake::files)
    if (entry.second.id == a->id) read_only = entry.second.read_only;
  for (auto& entry : fake::files)
    if (entry.second.id == b->id) entry.second.read_only = read_only;
  return kWhyNone;
}

Why MakeWritable(const char* path) {
  int fault = Call(std::string("writable ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  fake::Node* node = fake::NodeAt(path);
  if (node == nullptr) return kWhyMissing;
  if (node->type == kTypeLink) return kWhyLink;
  unsigned long long id = node->id;
  // All names of the file lose the mark, since they share it.
  for (auto& entry : fake::files)
    if (entry.second.id == id) entry.second.read_only = false;
  return kWhyNone;
}

Why MayWrite(const char* path) {
  int fault = Call(std::string("may-write ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string at;
  fake::Node* node = fake::Follow(path, &at) ? fake::NodeAt(at) : nullptr;
  if (node == nullptr) return kWhyMissing;
  return node->read_only && !fake::writes_anything ? kWhyDenied : kWhyNone;
}

Why Lock(File file) {
  int fault = Call("lock " + fake::LabelOf(file));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr) return kWhyFailed;
  auto holder = fake::lock_holder.find(h->id);
  // A second handle on the same file is refused, whichever name it was opened by; the holder may
  // lock again.
  if (holder != fake::lock_holder.end() && holder->second != file) return kWhyHeld;
  fake::lock_holder[h->id] = file;
  return kWhyNone;
}

Why NameFile(File file, const char* path) {
  int fault = Call(std::string("name-file ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(file);
  if (h == nullptr || !h->unnamed) return kWhyFailed;
  std::string key;
  if (fake::Find(path, &key)) return kWhyExists;
  Why why = fake::NewKey(path, &key);
  if (why != kWhyNone) return why;
  // A name can only point to content on its own disk.
  if (fake::DiskNumber(key) != h->disk) return kWhyUnsupported;
  fake::Node node;
  node.id = h->id;
  // The content moves from `orphans` to a node with the same id, so the handle stays good and a
  // Sync made before the naming still counts. The name itself needs a flush of its folder to
  // outlast a power cut.
  node.data = fake::orphans[h->id];
  fake::orphans.erase(h->id);
  fake::files[key] = node;
  h->unnamed = false;
  h->label = key;
  return kWhyNone;
}

Why Rename(const char* from, const char* to, bool replace) {
  int fault = Call(std::string(replace ? "rename! " : "rename ") + from + " -> " + to, {from, to});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string source, target;
  if (!fake::Find(from, &source) || source.empty()) return kWhyMissing;
  bool taken = fake::Find(to, &target);
  if (taken && target.empty()) return kWhyFailed;
  // Renaming "save" to "SAVE" finds "save" itself as the target. It is treated as free, so that
  // NewKey gives the new spelling and the entry moves, with or without `replace`.
  if (taken && target == source && std::string(to) != source) {
    // The same name in another letter case, on a disk that ignores case.
    taken = false;
  } else if (taken && target == source) {
    return replace ? kWhyNone : kWhyExists;
  }
  if (!taken && fake::NewKey(to, &target) != kWhyNone) return kWhyMissing;
  // A name lies on the disk of the folder that holds it, hence the parents: a step from one disk
  // to another cannot be done at once.
  if (fake::DiskNumber(fake::Parent(source)) != fake::DiskNumber(fake::Parent(target))) return kWhyUnsupported;
  const fake::Node moving = fake::files[source];
  // A folder cannot go into itself: "a" to "a\b" is refused.
  if (moving.type == kTypeFolder && target.compare(0, source.size() + 1, source + "\\") == 0) return kWhyFailed;
  if (taken) {
    if (!replace) return kWhyExists;
    const fake::Node& there = fake::files[target];
    // A file or link replaces no folder, and a folder replaces only an empty folder.
    if (there.type == kTypeFolder && moving.type != kTypeFolder) return kWhyFailed;
    if (there.type != kTypeFolder && moving.type == kTypeFolder) return kWhyFailed;
    if (there.type == kTypeFolder && fake::HoldsAnything(target)) return kWhyNotEmpty;
    // As POSIX has it, nothing happens and both names stay.
    if (there.type == kTypeFile && there.id == moving.id) return kWhyNone;  // two names of one file
    // The replaced file lives on while it has another name or an open handle; else its room comes
    // back here.
    fake::Unname(target);
  }
  // A folder takes what is below it along.
  std::map<std::string, fake::Node> below;
  // Collected aside and put back after the loop, so the walk does not meet names it has just
  // moved. From "a" to "b", "a\x\y" becomes "b" plus "\x\y". `on_disk` is untouched: until a
  // flush, a power cut brings the old names back.
  for (auto it = fake::files.begin(); it != fake::files.end();) {
    if (it->first.compare(0, source.size() + 1, source + "\\") == 0) {
      below[target + it->first.substr(source.size())] = it->second;
      it = fake::files.erase(it);
    } else {
      ++it;
    }
  }
  fake::files.erase(source);
  fake::files[target] = moving;
  for (auto& entry : below) fake::files[entry.first] = entry.second;
  return kWhyNone;
}

Why Exchange(const char* from, const char* to) {
  int fault = Call(std::string("exchange ") + from + " <-> " + to, {from, to});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string a, b;
  if (!fake::Find(from, &a) || !fake::Find(to, &b) || a.empty() || b.empty()) return kWhyMissing;
  if (fake::DiskNumber(fake::Parent(a)) != fake::DiskNumber(fake::Parent(b))) return kWhyUnsupported;
  if (!fake::DiskAt(fake::DiskNumber(a)).facts.exchanges) return kWhyUnsupported;
  if (a == b) return kWhyNone;
  // Folders are not swapped here: nothing of the program's asks it.
  if (fake::files[a].type == kTypeFolder || fake::files[b].type == kTypeFolder) return kWhyFailed;
  // Whole nodes change places, ids with them, so open handles stay with their content and not with
  // the name.
  std::swap(fake::files[a], fake::files[b]);
  return kWhyNone;
}

Why Link(const char* from, const char* to) {
  int fault = Call(std::string("link ") + from + " -> " + to, {from, to});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string source, target;
  if (!fake::Find(from, &source) || source.empty()) return kWhyMissing;
  // A copy with the same id, which makes the new entry a second name of the file. The content is
  // shared, so no room is taken.
  const fake::Node node = fake::files[source];
  if (node.type == kTypeLink) return kWhyLink;
  if (node.type != kTypeFile) return kWhyFailed;
  if (fake::Find(to, &target)) return kWhyExists;
  Why why = fake::NewKey(to, &target);
  if (why != kWhyNone) return why;
  if (fake::DiskNumber(source) != fake::DiskNumber(target)) return kWhyUnsupported;
  if (!fake::DiskAt(fake::DiskNumber(source)).facts.links) return kWhyUnsupported;
  fake::files[target] = node;
  fake::CountNames(node.id);
  return kWhyNone;
}

Why Remove(const char* path) {
  int fault = Call(std::string("remove ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (!fake::Find(path, &key)) return kWhyMissing;
  // Folders have RemoveFolder; a link here is removed itself, since Find does not follow it.
  if (key.empty() || fake::files[key].type == kTypeFolder) return kWhyFailed;
  fake::Unname(key);
  return kWhyNone;
}

Why MakeFolder(const char* path) {
  int fault = Call(std::string("mkdir ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (fake::Find(path, &key)) return kWhyExists;
  Why why = fake::NewKey(path, &key);
  if (why != kWhyNone) return why;
  fake::Node node;
  node.type = kTypeFolder;
  node.id = fake::next_id++;
  fake::files[key] = node;
  return kWhyNone;
}

Why RemoveFolder(const char* path) {
  int fault = Call(std::string("rmdir ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (!fake::Find(path, &key)) return kWhyMissing;
  if (key.empty()) return kWhyFailed;
  const fake::Node& node = fake::files[key];
  if (node.type == kTypeLink) return kWhyLink;
  if (node.type != kTypeFolder) return kWhyFailed;
  // Looks at `files` as it stands now, whether or not earlier removals were flushed.
  if (fake::HoldsAnything(key)) return kWhyNotEmpty;
  fake::files.erase(key);
  return kWhyNone;
}

Why OpenListing(const char* path, File* out) {
  int fault = Call(std::string("list ") + path, {path});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (!fake::Find(path, &key)) return kWhyMissing;
  if (!key.empty() && fake::files[key].type == kTypeLink) {
    // Listed through the link, where the folder it leads to lies.
    std::string parent = fake::Parent(key), shown = fake::files[key].target;
    std::string led = parent.empty() ? shown : parent + "\\" + shown;
    if (!fake::Find(led, &key)) return kWhyMissing;
  }
  if (!fake::IsFolder(key)) return kWhyExists;
  Handle h;
  h.listing = true;
  h.label = path;
  // The names below a folder follow its own in the map's order.
  auto first = key.empty() ? fake::files.begin() : fake::files.lower_bound(key + "\\");
  for (auto it = first; it != fake::files.end(); ++it) {
    const auto& entry = *it;
    if (!key.empty() && entry.first.compare(0, key.size() + 1, key + "\\") != 0) break;
    if (entry.first.empty() || fake::Parent(entry.first) != key) continue;
    // A folder "saves" is packed as the byte 2, the five letters and a NUL, 7 bytes.
    std::string packed(1, static_cast<char>(entry.second.type));
    packed += fake::Leaf(entry.first);
    packed += '\0';
    h.entries.push_back(packed);
  }
  *out = fake::NewHandle(h);
  return kWhyNone;
}

Why ReadListing(File listing, char* out, int size, int* got) {
  int fault = Call("list-read " + fake::LabelOf(listing));
  if (fault != kNoFault) return static_cast<Why>(fault);
  Handle* h = fake::HandleOf(listing, true);
  if (h == nullptr) return kWhyFailed;
  *got = 0;
  while (h->next < h->entries.size()) {
    const std::string& entry = h->entries[h->next];
    // An entry that does not fit whole waits for the next call: two entries of 7 bytes and a
    // `size` of 10 take two reads.
    if (*got + static_cast<int>(entry.size()) > size) break;
    memcpy(out + *got, entry.data(), entry.size());
    *got += static_cast<int>(entry.size());
    ++h->next;
  }
  // Nothing handed out while names remain means the buffer is too small; kWhyNone with 0 bytes
  // would tell the caller the listing had ended.
  return *got == 0 && h->next < h->entries.size() ? kWhyTooLong : kWhyNone;
}

// ---- Disks ---------------------------------------------------------------------------

Why DiskOf(const char* folder, DiskFacts* out) {
  int fault = Call(std::string("disk-of ") + folder, {folder});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (!fake::Find(folder, &key)) return kWhyMissing;
  int number = fake::DiskNumber(key);
  *out = fake::DiskAt(number).facts;
  // The disk's number, the same as StatOf and StatOpen give, so the two can be compared.
  out->id = static_cast<unsigned long long>(number);
  return kWhyNone;
}

Why DiskRoom(const char* folder, long long* free_bytes, long long* block_size) {
  // Counted before any fault, so failed queries count as well.
  ++fake::room_queries;
  int fault = Call(std::string("room ") + folder, {folder});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (!fake::Find(folder, &key)) return kWhyMissing;
  const fake::DiskSpace& disk = fake::DiskAt(fake::DiskNumber(key));
  // A disk whose room the system will not tell: the caller must do without the figures.
  if (!disk.known) return kWhyUnsupported;
  *free_bytes = disk.free_bytes;
  *block_size = disk.block;
  return kWhyNone;
}

Why FlushDisk(const char* folder) {
  std::string key;
  bool found = fake::Find(folder, &key);
  // The line names the disk by number, so flushes asked through different folders of one disk read
  // the same; a fault is still matched against the folder as given.
  int number = fake::DiskNumber(found ? key : folder);
  int fault = Call("flush-disk " + std::to_string(number), {folder});
  if (fault != kNoFault) return static_cast<Why>(fault);
  if (!found) return kWhyMissing;
  if (!fake::DiskAt(number).facts.flushes_whole) return kWhyUnsupported;
  // Everything on that disk as it stands now: each file's content, and every
  // name (what a flush of each of its folders would give, in one pass).
  for (auto it = fake::on_disk.begin(); it != fake::on_disk.end();)
    it = !it->first.empty() && fake::DiskNumber(it->first) == number ? fake::on_disk.erase(it) : std::next(it);
  for (const auto& entry : fake::files) {
    if (entry.first.empty() || fake::DiskNumber(entry.first) != number) continue;
    // Contents go to disk with the names, without a Sync of each file; this is where it does more
    // than FlushFolder.
    if (entry.second.type == kTypeFile) fake::synced[entry.second.id] = entry.second.data;
    fake::on_disk[entry.first] = entry.second;
  }
  return kWhyNone;
}

Why FlushFolder(const char* folder) {
  int fault = Call(std::string("flush-folder ") + folder, {folder});
  if (fault != kNoFault) return static_cast<Why>(fault);
  std::string key;
  if (!fake::Find(folder, &key)) return kWhyMissing;
  if (!fake::IsFolder(key)) return kWhyFailed;
  if (!fake::DiskAt(fake::DiskNumber(key)).facts.flushes_folders) return kWhyUnsupported;
  // Covers the names directly in the folder. The folder's own name belongs to the folder above,
  // which needs its own flush.
  fake::FlushNames(key);
  return kWhyNone;
}

int OpenFilesAllowed() { return fake::open_files_allowed; }

}  // namespace host
}  // namespace zq
