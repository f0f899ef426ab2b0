#include "platform/platform_fake.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

namespace fake {

std::map<std::string, Node> files;
std::vector<std::string> effects;
std::vector<int> keys;
std::map<int, std::string> texts;
std::map<int, std::string> payloads;
std::set<std::string> failing_writes;
std::set<std::string> failing_closes;
std::set<std::string> failing_copies;

namespace {

size_t next_key = 0;

struct Handle {
  bool open = false;
  bool replacing = false;
  std::string path;
  std::string content;
};
Handle handles[4];

std::string Parent(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return true;
  auto it = files.find(path);
  return it != files.end() && it->second.directory;
}

int Open(const std::string& path, bool replacing) {
  for (int i = 0; i < 4; ++i) {
    if (handles[i].open) continue;
    handles[i] = Handle();
    handles[i].open = true;
    handles[i].replacing = replacing;
    handles[i].path = path;
    return i;
  }
  return -1;
}

Handle* Get(int file) {
  if (file < 0 || file >= 4 || !handles[file].open) return nullptr;
  return &handles[file];
}

}  // namespace

void Reset() {
  files.clear();
  effects.clear();
  keys.clear();
  texts.clear();
  payloads.clear();
  failing_writes.clear();
  failing_closes.clear();
  failing_copies.clear();
  next_key = 0;
  for (Handle& h : handles) h = Handle();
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

const char kPartSuffix[] = ".zq-part";

void ConsoleBegin() {}
void ConsoleEnd() {}

int ReadKey() {
  fflush(stdout);
  effects.push_back("key");
  return next_key < keys.size() ? keys[next_key++] : -1;
}

const unsigned char* FindPayload(int number, int* size) {
  auto it = payloads.find(number);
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

namespace {

CopyResult Copy(const char* verb, const char* from, const char* to) {
  effects.push_back(std::string(verb) + " " + from + " -> " + to);
  auto source = files.find(from);
  if (source == files.end()) return kNoSource;
  if (source->second.directory || IsDirectory(to) || !IsDirectory(Parent(to)) ||
      failing_copies.count(to))
    return kCopyFailed;
  Node copy = source->second;
  files[to] = copy;
  return kCopied;
}

}  // namespace

CopyResult CopyFile(const char* from, const char* to) { return Copy("copy", from, to); }

CopyResult CopyFileForReplace(const char* from, const char* to) { return Copy("share", from, to); }

bool MakeDirectory(const char* path) {
  effects.push_back(std::string("mkdir ") + path);
  if (files.count(path) || !IsDirectory(Parent(path))) return false;
  files[path].directory = true;
  return true;
}

int OpenForUpdate(const char* path, long long* length) {
  effects.push_back(std::string("update ") + path);
  auto it = files.find(path);
  if (it == files.end() || it->second.directory || it->second.read_only) return -1;
  *length = static_cast<long long>(it->second.data.size());
  return Open(path, false);
}

bool WriteAt(int file, long long offset, const void* data, int size) {
  Handle* h = Get(file);
  if (h == nullptr || h->replacing) return false;
  effects.push_back("write " + h->path + " @" + std::to_string(offset) + " " + std::to_string(size));
  if (failing_writes.count(h->path)) return false;
  std::string& content = files[h->path].data;
  if (content.size() < static_cast<size_t>(offset) + static_cast<size_t>(size))
    content.resize(static_cast<size_t>(offset) + static_cast<size_t>(size), '\0');
  content.replace(static_cast<size_t>(offset), static_cast<size_t>(size),
                  static_cast<const char*>(data), static_cast<size_t>(size));
  return true;
}

bool CloseFile(int file) {
  Handle* h = Get(file);
  if (h == nullptr || h->replacing) return false;
  effects.push_back("close " + h->path);
  h->open = false;
  return failing_closes.count(h->path) == 0;
}

int BeginReplace(const char* path) {
  effects.push_back(std::string("replace ") + path);
  auto it = files.find(path);
  if (it != files.end() && (it->second.directory || it->second.read_only)) return -1;
  if (!IsDirectory(Parent(path))) return -1;
  return Open(path, true);
}

bool WriteAll(int file, const void* data, int size) {
  Handle* h = Get(file);
  if (h == nullptr || !h->replacing) return false;
  if (failing_writes.count(h->path)) return false;
  h->content.append(static_cast<const char*>(data), static_cast<size_t>(size));
  return true;
}

bool CommitReplace(int file) {
  Handle* h = Get(file);
  if (h == nullptr || !h->replacing) return false;
  effects.push_back("commit " + h->path);
  h->open = false;
  if (failing_closes.count(h->path)) return false;
  files[h->path].data = h->content;
  return true;
}

void AbandonReplace(int file) {
  Handle* h = Get(file);
  if (h == nullptr || !h->replacing) return;
  effects.push_back("abandon " + h->path);
  h->open = false;
}

}  // namespace host
}  // namespace zq
