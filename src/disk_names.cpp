// The one cache of the installation's names on disk (see disk_names.h).
//
// A folder may hold tens of thousands of names, so each is kept once, as
// found, in one block of text; its folded form is made again only to confirm
// a match that its hash suggests. Records and text live in memory reserved
// once and filled in place (nothing moves, so a record's text stays where it
// is), and the tables that find them are open-addressed arrays of indices,
// each in addresses of its own, filed again from the records as it grows.
#include "disk_names.h"

#include <string.h>

#include "digest.h"
#include "leftovers.h"
#include "names.h"

namespace zq {
namespace disk {

using host::File;

// ---------------------------------------------------------------------------
// Memory

namespace {

// Made usable this much at a time: each step costs the system a call.
const size_t kGrowth = 1 << 16;

bool ReserveFor(Arena* arena) {
  // Addresses only: nothing is counted against the system's memory until
  // it is made usable, and a system that grants less is asked for less.
  size_t reserved = 0;
  char* at = host::ReserveMemory(static_cast<size_t>(1) << 32, &reserved);
  if (at == nullptr) return false;
  arena->base = at;
  arena->reserved = reserved;
  return true;
}

}  // namespace

void* Take(Arena* arena, size_t size) {
  if (arena->base == nullptr && !ReserveFor(arena)) return nullptr;
  size_t at = (arena->used + 7) & ~static_cast<size_t>(7);
  if (at > arena->reserved || size > arena->reserved - at) return nullptr;
  if (at + size > arena->usable) {
    size_t want = (at + size + kGrowth - 1) & ~(kGrowth - 1);
    if (want > arena->reserved) want = arena->reserved;
    if (!host::CommitMemory(arena->base + arena->usable, want - arena->usable)) return nullptr;
    arena->usable = want;
  }
  arena->used = at + size;
  return arena->base + at;
}

char* Keep(Arena* arena, const char* text, size_t length) {
  char* kept = static_cast<char*>(Take(arena, length + 1));
  if (kept == nullptr) return nullptr;
  memcpy(kept, text, length);
  kept[length] = '\0';
  return kept;
}

void Reset(Arena* arena) { arena->used = 0; }

void Drop(Arena* arena) { memset(arena, 0, sizeof *arena); }

namespace {

// ---------------------------------------------------------------------------
// Tables: record numbers by a 32-bit hash, open-addressed, at most three
// quarters full; the caller confirms each candidate against its record.

struct Slot {
  unsigned hash;
  unsigned item;  // record number + 1; 0 is an empty slot
};

struct Table {
  Slot* slots;
  unsigned mask;
  unsigned count;
  Arena memory;  // its own addresses: a growth makes more of them usable
                 // and files every record again in place, so the table
                 // never holds more than its slots
};

// Files every record of the table again, by the hash it was filed under,
// once the table has grown.
typedef void (*Refile)(Table* table);

// The next candidate filed under `hash` (record number + 1), or 0 when there
// is none left; `*at` starts as `hash`.
unsigned Next(const Table& table, unsigned hash, unsigned* at) {
  if (table.slots == nullptr) return 0;
  for (;;) {
    const Slot& slot = table.slots[*at & table.mask];
    *at = (*at & table.mask) + 1;
    if (slot.item == 0) return 0;
    if (slot.hash == hash) return slot.item;
  }
}

void Place(Table* table, unsigned hash, unsigned record) {
  unsigned at = hash & table->mask;
  while (table->slots[at].item != 0) at = (at + 1) & table->mask;
  table->slots[at].hash = hash;
  table->slots[at].item = record + 1;
}

// Files `record` under `hash`, after the table's records before it; false,
// and the table as it was, when no memory is left.
bool FileItem(Table* table, unsigned hash, unsigned record, Refile refile) {
  unsigned capacity = table->slots == nullptr ? 0 : table->mask + 1;
  if ((static_cast<unsigned long long>(table->count) + 1) * 4 > static_cast<unsigned long long>(capacity) * 3) {
    unsigned grown = capacity == 0 ? 1024 : capacity * 2;
    if (grown == 0) return false;
    size_t before = table->memory.used;
    Reset(&table->memory);
    Slot* slots = static_cast<Slot*>(Take(&table->memory, grown * sizeof(Slot)));
    if (slots == nullptr) {
      table->memory.used = before;  // nothing written: the old slots stand
      return false;
    }
    memset(slots, 0, grown * sizeof(Slot));
    table->slots = slots;
    table->mask = grown - 1;
    refile(table);
  }
  Place(table, hash, record);
  ++table->count;
  return true;
}

unsigned Hash(unsigned seed, const char* text, size_t length) {
  unsigned long long h = HashOf(text, static_cast<int>(length)) ^ (seed * 0x9E3779B97F4A7C15ull);
  // The hash's low bits alone spread poorly over a table's slots.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<unsigned>(h);
}

// ---------------------------------------------------------------------------
// The cache

const unsigned kNone = ~0u;

// One block of text: every name and path kept, each once, by offset.
Arena g_text;

const char* TextAt(unsigned offset) { return g_text.base + offset; }

// Keeps `text` in the block; kNone when no memory is left.
unsigned KeepText(const char* text, size_t length) {
  const char* kept = Keep(&g_text, text, length);
  return kept == nullptr || kept - g_text.base >= kNone ? kNone : static_cast<unsigned>(kept - g_text.base);
}

// A directory on disk, by its path ("" for the working directory).
struct Directory {
  unsigned path;
  unsigned length;
  unsigned note;  // for the files host
  bool listed;    // its names are at hand, kept up to date with what this run creates
  bool exists;    // known to exist, so asking for it again costs nothing
  bool forgot;    // its names were given up after this run wrote in it: a
                  // listing again would meet the run's own parts as leftovers
  char spare[1];
};
static_assert(sizeof(Directory) % 8 == 0, "records lie back to back");

// A name in a directory as found (or created); the names of a directory
// equal ignoring case follow one another from the first.
struct Name {
  unsigned hash;  // of its directory and its folded form
  unsigned dir;
  unsigned text;
  unsigned next;  // the next of the same folded form + 1, or 0
  unsigned type;  // what it is (a host::Type) as last listed or made
  unsigned filed;  // the first of its folded form: the table holds it
};
static_assert(sizeof(Name) % 8 == 0, "records lie back to back");

// A directory as the archive gives it ('\' separators), resolved.
struct Given {
  unsigned hash;
  unsigned text;
  unsigned length;
  unsigned dir;
};
static_assert(sizeof(Given) % 8 == 0, "records lie back to back");

Arena g_directory_memory, g_name_memory, g_given_memory;
unsigned g_directory_count = 0, g_name_count = 0, g_given_count = 0;
Table g_directories, g_names, g_givens;

Directory& DirectoryAt(unsigned i) { return reinterpret_cast<Directory*>(g_directory_memory.base)[i]; }
Name& NameAt(unsigned i) { return reinterpret_cast<Name*>(g_name_memory.base)[i]; }
Given& GivenAt(unsigned i) { return reinterpret_cast<Given*>(g_given_memory.base)[i]; }

void RefileDirectories(Table* table) {
  for (unsigned i = 0; i < g_directory_count; ++i)
    Place(table, Hash(0, TextAt(DirectoryAt(i).path), DirectoryAt(i).length), i);
}

void RefileNames(Table* table) {
  for (unsigned i = 0; i < g_name_count; ++i)
    if (NameAt(i).filed) Place(table, NameAt(i).hash, i);
}

void RefileGivens(Table* table) {
  for (unsigned i = 0; i < g_given_count; ++i) Place(table, GivenAt(i).hash, i);
}

// The directory of that path, made when `make` is set; kNone when there is
// none (or no memory for it).
unsigned FindDirectory(const char* path, size_t length, bool make) {
  unsigned h = Hash(0, path, length), at = h;
  for (unsigned item; (item = Next(g_directories, h, &at)) != 0;) {
    const Directory& d = DirectoryAt(item - 1);
    if (d.length == length && memcmp(TextAt(d.path), path, length) == 0) return item - 1;
  }
  if (!make) return kNone;
  unsigned text = KeepText(path, length);
  Directory* d = static_cast<Directory*>(Take(&g_directory_memory, sizeof(Directory)));
  if (text == kNone || d == nullptr) return kNone;
  memset(d, 0, sizeof *d);
  d->path = text;
  d->length = static_cast<unsigned>(length);
  if (!FileItem(&g_directories, h, g_directory_count, RefileDirectories)) {
    g_directory_memory.used -= sizeof(Directory);
    return kNone;
  }
  return g_directory_count++;
}

// Whether the name `text` folds to `folded`, both `length` bytes: folding
// keeps every character's length. Letters of ASCII fold alone (no byte of a
// longer character is one), so only a name beyond them is folded whole.
bool FoldsTo(const char* text, const char* folded, size_t length) {
  size_t at = 0;
  for (; at < length && static_cast<unsigned char>(text[at]) < 0x80; ++at) {
    char c = text[at] >= 'A' && text[at] <= 'Z' ? static_cast<char>(text[at] + 32) : text[at];
    if (c != folded[at]) return false;
  }
  if (at == length) return true;
  char other[kDiskNameSize];
  FoldCase(text, static_cast<int>(length), other, sizeof other);
  return memcmp(other, folded, length) == 0;
}

// The first name of `dir` equal to `folded` ignoring case, or kNone. A name
// the system could not hold (NAME_MAX) is in no directory.
unsigned FindFolded(unsigned dir, const char* folded, size_t length, unsigned h) {
  if (length >= static_cast<size_t>(kDiskNameSize)) return kNone;
  unsigned at = h;
  for (unsigned item; (item = Next(g_names, h, &at)) != 0;) {
    const Name& n = NameAt(item - 1);
    const char* text = TextAt(n.text);
    if (n.dir == dir && strlen(text) == length && FoldsTo(text, folded, length)) return item - 1;
  }
  return kNone;
}

// Folds `name` into `out` (kDiskNameSize bytes); false when it is longer
// than any name on disk.
bool FoldName(const char* name, size_t length, char* out) {
  return length < static_cast<size_t>(kDiskNameSize) &&
         FoldCase(name, static_cast<int>(length), out, kDiskNameSize) == static_cast<int>(length);
}

// Notes the name `name` in `dir`, of the type `type`; false when no memory
// is left.
bool AddName(unsigned dir, const char* name, size_t length, unsigned type) {
  char folded[kDiskNameSize];
  if (!FoldName(name, length, folded)) return true;  // the system makes no such name
  unsigned h = Hash(dir, folded, length);
  unsigned first = FindFolded(dir, folded, length, h);
  unsigned* link = nullptr;
  for (unsigned i = first; i != kNone; i = NameAt(i).next - 1) {
    if (strcmp(TextAt(NameAt(i).text), name) == 0) {
      NameAt(i).type = type;
      return true;
    }
    if (NameAt(i).next == 0) {
      link = &NameAt(i).next;
      break;
    }
  }
  unsigned text = KeepText(name, length);
  Name* n = static_cast<Name*>(Take(&g_name_memory, sizeof(Name)));
  if (text == kNone || n == nullptr) return false;
  n->hash = h;
  n->dir = dir;
  n->text = text;
  n->next = 0;
  n->type = type;
  n->filed = link == nullptr;
  if (link != nullptr) {
    *link = g_name_count + 1;
  } else if (!FileItem(&g_names, h, g_name_count, RefileNames)) {
    g_name_memory.used -= sizeof(Name);
    return false;
  }
  ++g_name_count;
  return true;
}

// Names of ours that earlier runs left, met while listing, for the files
// host to deal with: directory and name, in the order met.
struct Leftover {
  unsigned dir;
  unsigned text;
};
Arena g_leftovers;
size_t g_leftovers_taken = 0;

// In any letter case: a disk used from Windows may spell the file's part of
// its name as the archive does.
bool IsLeftover(const char* name, size_t length) {
  return ReadLeftoverName(name, static_cast<int>(length)).kind != kNotLeftover;
}

// Set by a resolution that met a folder that exists but could not be
// listed: a name in it may exist in another letter case, so none is taken as
// absent and none is made there.
bool g_met_unlisted = false;
// Set by a resolution that met a folder not on disk (yet): once made, it may
// take another spelling, so the resolution is not kept.
bool g_met_missing = false;

void LoadListing(unsigned dir) {
  const char* path = TextAt(DirectoryAt(dir).path);
  File listing;
  host::Why why = host::OpenListing(path, &listing);
  if (why != host::kWhyNone) {
    // A folder not there (yet) holds nothing; any other failure is unknown.
    if (why == host::kWhyMissing) DirectoryAt(dir).listed = true;
    return;
  }
  static char chunk[1 << 15];
  size_t leftovers_before = g_leftovers.used;
  bool whole = true;
  for (;;) {
    int got = 0;
    if (host::ReadListing(listing, chunk, sizeof chunk, &got) != host::kWhyNone) {
      whole = false;
      break;
    }
    if (got == 0) break;
    for (int at = 0; whole && at < got;) {
      unsigned type = static_cast<unsigned char>(chunk[at]);
      const char* name = chunk + at + 1;
      size_t length = strlen(name);
      at += static_cast<int>(length) + 2;
      // A name with a '\\' in it (possible on Linux) can never be asked for.
      if (memchr(name, '\\', length) != nullptr) continue;
      whole = AddName(dir, name, length, type);
      if (whole && !DirectoryAt(dir).forgot && IsLeftover(name, length)) {
        Leftover* left = static_cast<Leftover*>(Take(&g_leftovers, sizeof(Leftover)));
        whole = left != nullptr;
        if (whole) {
          left->dir = dir;
          left->text = KeepText(name, length);
          whole = left->text != kNone;
        }
      }
    }
    if (!whole) break;
  }
  host::Close(listing);
  // A listing cut short tells nothing: the folder is as one not listed.
  if (whole)
    DirectoryAt(dir).listed = true;
  else
    g_leftovers.used = leftovers_before;
}

// Joins a directory and a name as the disk names them, into `out`
// (kDiskPathSize bytes); false when the system could not name the result.
bool Join(const char* dir, size_t dir_length, const char* name, size_t name_length, char* out) {
  size_t at = 0;
  if (dir_length > 0) {
    memcpy(out, dir, dir_length);
    at = dir_length;
    out[at++] = '\\';
  }
  if (at + name_length >= static_cast<size_t>(kDiskPathSize)) return false;
  memcpy(out + at, name, name_length);
  out[at + name_length] = '\0';
  return true;
}

// The name on disk for `name` in `dir`: the exact spelling if there, else
// the first found equal to it ignoring case, else `name` itself; `*record`,
// when given, gets the record of the name found, or kNone.
void ResolveName(unsigned dir, const char* name, size_t length, const char** out, size_t* out_length,
                 unsigned* record = nullptr) {
  *out = name;
  *out_length = length;
  if (record != nullptr) *record = kNone;
  g_met_missing = false;
  if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
    return;
  if (!DirectoryAt(dir).listed) {
    // One scan of the directory answers every later name in it.
    LoadListing(dir);
    if (!DirectoryAt(dir).listed) {
      g_met_unlisted = true;
      return;
    }
  }
  char folded[kDiskNameSize];
  g_met_missing = true;  // until found
  if (!FoldName(name, length, folded)) return;
  unsigned first = FindFolded(dir, folded, length, Hash(dir, folded, length));
  if (first == kNone) return;
  g_met_missing = false;
  for (unsigned i = first; i != kNone; i = NameAt(i).next - 1) {
    const char* text = TextAt(NameAt(i).text);
    if (memcmp(text, name, length) == 0) {  // the same length, folded alike
      if (record != nullptr) *record = i;
      return;
    }
  }
  *out = TextAt(NameAt(first).text);
  if (record != nullptr) *record = first;
}

unsigned WorkingDirectory() { return FindDirectory("", 0, true); }

// The directory on disk for the given directory `given` ('\' separators);
// kNone when it cannot be named.
unsigned ResolveDir(const char* given, size_t length) {
  if (length == 0) return WorkingDirectory();
  // Each spelling found is as long as the one given: a path too long for
  // the disk stays so, however deep it is.
  if (length >= static_cast<size_t>(kDiskPathSize)) return kNone;
  unsigned h = Hash(0, given, length), at = h;
  for (unsigned item; (item = Next(g_givens, h, &at)) != 0;) {
    const Given& g = GivenAt(item - 1);
    if (g.length == length && memcmp(TextAt(g.text), given, length) == 0) return g.dir;
  }
  size_t cut = length;
  while (cut > 0 && given[cut - 1] != '\\') --cut;
  unsigned parent;
  const char* leaf = given + cut;
  size_t leaf_length = length - cut;
  // A path from the root names nothing inside the game folder.
  if (cut == 1) return kNone;
  parent = cut == 0 ? WorkingDirectory() : ResolveDir(given, cut - 1);
  if (parent == kNone) return kNone;
  const char* name;
  size_t name_length;
  ResolveName(parent, leaf, leaf_length, &name, &name_length);
  // One folder a call deep, up to a thousand of them: the path is made
  // once the folders above are resolved, and kept before this returns, so
  // one buffer serves them all and the stack holds none.
  static char path[kDiskPathSize];
  const Directory& p = DirectoryAt(parent);
  if (!Join(TextAt(p.path), p.length, name, name_length, path)) return kNone;
  unsigned resolved = FindDirectory(path, strlen(path), true);
  // A resolution that met an unlisted folder, or one not there, is tried
  // again next time.
  bool met_missing = g_met_missing;
  if (resolved != kNone && !g_met_unlisted && !met_missing) {
    unsigned text = KeepText(given, length);
    Given* g = static_cast<Given*>(Take(&g_given_memory, sizeof(Given)));
    if (text != kNone && g != nullptr) {
      g->hash = h;
      g->text = text;
      g->length = static_cast<unsigned>(length);
      g->dir = resolved;
      if (FileItem(&g_givens, h, g_given_count, RefileGivens))
        ++g_given_count;
      else
        g_given_memory.used -= sizeof(Given);
    }
  }
  return resolved;
}

// Fills `out` with the name `leaf` in `dir`; false when it cannot be named.
bool Fill(DiskPath* out, unsigned dir, const char* leaf, size_t leaf_length) {
  const Directory& d = DirectoryAt(dir);
  if (d.length >= static_cast<unsigned>(kDiskPathSize) || leaf_length >= static_cast<size_t>(kDiskNameSize))
    return false;
  memcpy(out->dir, TextAt(d.path), d.length + 1);
  memcpy(out->leaf, leaf, leaf_length);
  out->leaf[leaf_length] = '\0';
  return Join(out->dir, d.length, leaf, leaf_length, out->full);
}

// The directory on disk that holds `path` ('\\' separators), kNone when it
// cannot be named; `*leaf` receives where its last name begins.
unsigned FolderOf(const char* path, const char** leaf) {
  g_met_unlisted = false;
  const char* cut = strrchr(path, '\\');
  *leaf = cut != nullptr ? cut + 1 : path;
  if (cut == nullptr) return WorkingDirectory();
  return cut == path ? kNone : ResolveDir(path, static_cast<size_t>(cut - path));
}

}  // namespace

DiskPath Resolve(const char* path) {
  DiskPath out;
  out.dir[0] = out.leaf[0] = out.full[0] = '\0';
  out.name = kNone;
  const char* leaf;
  unsigned dir = FolderOf(path, &leaf);
  bool named = dir != kNone;
  if (named) {
    const char* name;
    size_t length;
    ResolveName(dir, leaf, strlen(leaf), &name, &length, &out.name);
    named = Fill(&out, dir, name, length);
  }
  out.unsure = g_met_unlisted || !named;
  return out;
}

void NoteCreatedIn(const char* dir, const char* leaf, const char* full, bool is_directory) {
  unsigned d = FindDirectory(dir, strlen(dir), false);
  if (d != kNone && DirectoryAt(d).listed && !AddName(d, leaf, strlen(leaf), is_directory ? host::kTypeFolder : host::kTypeFile)) {
    // No memory to note it: the folder's names are no longer known.
    DirectoryAt(d).listed = false;
    DirectoryAt(d).forgot = true;
  }
  if (is_directory) {
    unsigned made = FindDirectory(full, strlen(full), true);
    if (made != kNone) {
      DirectoryAt(made).listed = true;  // new, so empty: names in it need no look-up
      DirectoryAt(made).exists = true;
    }
  }
}

void NoteCreated(const DiskPath& path, bool is_directory) {
  NoteCreatedIn(path.dir, path.leaf, path.full, is_directory);
}

int ListedType(const DiskPath& path) {
  // A path that could not be named holds no folder of its own to ask.
  if (path.unsure) return kUnlisted;
  // Records stay where they are: the one the path resolved to is its own.
  if (path.name != kNone) return static_cast<int>(NameAt(path.name).type);
  unsigned d = FindDirectory(path.dir, strlen(path.dir), false);
  if (d == kNone || !DirectoryAt(d).listed) return kUnlisted;
  size_t length = strlen(path.leaf);
  char folded[kDiskNameSize];
  if (!FoldName(path.leaf, length, folded)) return kNotListed;
  unsigned i = FindFolded(d, folded, length, Hash(d, folded, length));
  if (i == kNone) return kNotListed;
  for (; i != kNone; i = NameAt(i).next - 1)
    if (strcmp(TextAt(NameAt(i).text), path.leaf) == 0) return static_cast<int>(NameAt(i).type);
  return host::kTypeNone;
}

// True when the directory's listing is at hand and has no such name: the
// file does not exist, and nothing need ask the disk. Whatever is done on
// that belief never replaces a file (see PlaceNew).
bool KnownAbsent(const DiskPath& path) { return ListedType(path) == kNotListed; }

int SpellingOf(const char* path, int n, char* out, int out_size) {
  const char* leaf;
  unsigned d = FolderOf(path, &leaf);
  if (d == kNone || g_met_unlisted) return -1;
  // One scan of the directory answers every name in it.
  if (!DirectoryAt(d).listed) LoadListing(d);
  if (!DirectoryAt(d).listed) return -1;
  size_t length = strlen(leaf);
  char folded[kDiskNameSize];
  if (!FoldName(leaf, length, folded)) return 0;  // no name on disk is so long
  // The listing keeps every name it found, gone since or not, in its place.
  unsigned i = FindFolded(d, folded, length, Hash(d, folded, length));
  for (; n > 0 && i != kNone; --n) i = NameAt(i).next - 1;
  if (i == kNone) return 0;
  size_t dir_length = static_cast<size_t>(leaf - path);
  if (dir_length + length >= static_cast<size_t>(out_size)) return -1;
  memcpy(out, path, dir_length);
  memcpy(out + dir_length, TextAt(NameAt(i).text), length);
  out[dir_length + length] = '\0';
  return 1;
}

namespace {

// Whether the folder `dir` climbs out of the working directory on its way.
bool OutsideGameFolder(const char* dir, size_t length) {
  for (size_t at = 0; at < length;) {
    size_t end = at;
    while (end < length && dir[end] != '\\') ++end;
    if (end - at == 2 && dir[at] == '.' && dir[at + 1] == '.') return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool LeftoverMet(char* out, int out_size) {
  while (g_leftovers_taken + sizeof(Leftover) <= g_leftovers.used) {
    const Leftover& left = *reinterpret_cast<const Leftover*>(g_leftovers.base + g_leftovers_taken);
    g_leftovers_taken += sizeof(Leftover);
    const Directory& d = DirectoryAt(left.dir);
    const char* dir = TextAt(d.path);
    const char* leaf = TextAt(left.text);
    size_t dir_length = d.length, length = strlen(leaf);
    // Only names the program could have given: inside the game folder.
    if (OutsideGameFolder(dir, dir_length) || dir_length + 1 + length >= static_cast<size_t>(out_size)) continue;
    memcpy(out, dir, dir_length);
    if (dir_length > 0) out[dir_length++] = '\\';
    memcpy(out + dir_length, leaf, length + 1);
    return true;
  }
  Reset(&g_leftovers);
  g_leftovers_taken = 0;
  return false;
}

void ForgetNames() {
  Arena* arenas[] = {&g_text, &g_directory_memory, &g_name_memory, &g_given_memory, &g_directories.memory,
                     &g_names.memory, &g_givens.memory, &g_leftovers};
  for (Arena* arena : arenas) Drop(arena);
  Table* tables[] = {&g_directories, &g_names, &g_givens};
  for (Table* table : tables) {
    table->slots = nullptr;
    table->mask = table->count = 0;
  }
  g_directory_count = g_name_count = g_given_count = 0;
  g_leftovers_taken = 0;
  g_met_unlisted = g_met_missing = false;
}

unsigned* FolderNote(const char* dir) {
  unsigned d = FindDirectory(dir, strlen(dir), true);
  return d == kNone ? nullptr : &DirectoryAt(d).note;
}

bool MakeDirectory(const char* path) {
  // Once the run is ending no file changes any more: no folder for one.
  if (host::InterruptionCame()) return false;
  DiskPath target = Resolve(path);
  // Never a second folder beside one of another letter case.
  if (target.unsure) return false;
  // Every file asks for all its ancestors: those known to exist are answered
  // without asking the disk again.
  unsigned known = FindDirectory(target.full, strlen(target.full), false);
  if (known != kNone && DirectoryAt(known).exists) return false;
  host::Why why = host::MakeFolder(target.full);
  if (why != host::kWhyNone) {
    host::Stat st;
    if (why == host::kWhyExists && host::StatOf(target.full, &st) == host::kWhyNone && st.type == host::kTypeFolder) {
      unsigned d = FindDirectory(target.full, strlen(target.full), true);
      if (d != kNone) DirectoryAt(d).exists = true;
    }
    return false;
  }
  NoteCreated(target, true);
  return true;
}

void NoteRemovedFolder(const DiskPath& path) {
  unsigned gone = FindDirectory(path.full, strlen(path.full), false);
  if (gone != kNone) DirectoryAt(gone).exists = false;
}


}  // namespace disk
}  // namespace zq
