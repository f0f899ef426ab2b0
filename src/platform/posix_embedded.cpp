// The embedded data on Linux and other POSIX systems: the payloads and the
// catalogue are laid into the executable by the build's payload object
// (cmake/payload.S.in). The catalogue is a run of records, each a 16-bit
// number, a 16-bit count of UTF-16 units and the units, all little-endian
// (tools/catalogue.cpp --blob writes them), its first unit on an even
// address.
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

extern "C" {
extern const unsigned char zq_payload_100[], zq_payload_100_end[];
extern const unsigned char zq_payload_101[], zq_payload_101_end[];
extern const unsigned char zq_payload_102[], zq_payload_102_end[];
extern const unsigned char zq_payload_103[], zq_payload_103_end[];
extern const unsigned char zq_payload_104[], zq_payload_104_end[];
extern const unsigned char zq_catalogue[], zq_catalogue_end[];
}

namespace zq {
namespace host {

namespace {

// How far the payloads' bytes lie from where the program was linked to find
// them: the segment that holds them mapped again from the program's file,
// at an address whose place within 2 MiB is the file's. The system can then
// map each 2 MiB of the file's pages in memory at once, rather than page by
// page; where the link put them so already, or where the file cannot be
// opened again, they are read where they lie (0). Only bytes of that
// segment, from `begin` to `end`, move.
intptr_t PayloadShift(const unsigned char* begin, const unsigned char* end) {
  static bool known = false;
  static intptr_t shift = 0;
  static uintptr_t first = 0, last = 0;  // the segment, as linked
  if (!known) {
    known = true;
    const uintptr_t kSpan = 2u << 20;
    const ElfW(Phdr)* headers = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
    unsigned long count = getauxval(AT_PHNUM);
    uintptr_t at = reinterpret_cast<uintptr_t>(zq_payload_100);
    for (unsigned long i = 0; headers != nullptr && i < count; ++i) {
      const ElfW(Phdr)& h = headers[i];
      if (h.p_type != PT_LOAD || at < h.p_vaddr || at >= h.p_vaddr + h.p_filesz) continue;
      first = h.p_vaddr;
      last = h.p_vaddr + h.p_filesz;
      if ((h.p_vaddr - h.p_offset) % kSpan == 0) break;
      const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
      uintptr_t offset = h.p_offset & ~(page - 1);
      size_t length = h.p_filesz + (h.p_offset - offset);
      int fd = openat(AT_FDCWD, "/proc/self/exe", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      // Room enough for the segment at any place within 2 MiB past a 2 MiB
      // boundary: the mapping made in it replaces nothing else.
      const size_t room_size = length + 2 * kSpan;
      void* room = mmap(nullptr, room_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (room != MAP_FAILED) {
        uintptr_t base = ((reinterpret_cast<uintptr_t>(room) + kSpan - 1) & ~(kSpan - 1)) + offset % kSpan;
        void* mapped = mmap(reinterpret_cast<void*>(base), length, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd,
                            static_cast<off_t>(offset));
        if (mapped == MAP_FAILED)
          munmap(room, room_size);
        else
          shift = static_cast<intptr_t>(base + (h.p_offset - offset)) - static_cast<intptr_t>(h.p_vaddr);
      }
      close(fd);
      break;
    }
  }
  bool inside = reinterpret_cast<uintptr_t>(begin) >= first && reinterpret_cast<uintptr_t>(end) <= last;
  return inside ? shift : 0;
}

}  // namespace

const unsigned char* FindPayload(int number, int* size) {
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  switch (number) {
    case 100:
      begin = zq_payload_100;
      end = zq_payload_100_end;
      break;
    case 101:
      begin = zq_payload_101;
      end = zq_payload_101_end;
      break;
    case 102:
      begin = zq_payload_102;
      end = zq_payload_102_end;
      break;
    case 103:
      begin = zq_payload_103;
      end = zq_payload_103_end;
      break;
    case 104:
      begin = zq_payload_104;
      end = zq_payload_104_end;
      break;
    default:
      return nullptr;
  }
  // Only the block is always carried; an empty payload other than it is
  // one the program does not carry. Compared as numbers: two arrays'
  // addresses may be taken to differ always.
  if (number != 100 && reinterpret_cast<uintptr_t>(end) == reinterpret_cast<uintptr_t>(begin)) return nullptr;
  *size = static_cast<int>(end - begin);
  return begin + PayloadShift(begin, end);
}

namespace {

// The catalogue's units as this machine reads them: where it reads
// little-endian units (nearly all do), the blob where it lies; elsewhere a
// copy turned round once, in memory taken from the system for the run.
const unsigned short* CatalogueUnits(int* count) {
  static const unsigned short* units = nullptr;
  static int units_count = 0;
  if (units != nullptr) {
    *count = units_count;
    return units;
  }
  size_t bytes = static_cast<size_t>(zq_catalogue_end - zq_catalogue);
  // An odd address would mean the payload object lost its alignment.
  if (reinterpret_cast<uintptr_t>(zq_catalogue) % 2 != 0) return nullptr;
  const bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  if (little) {
    units = reinterpret_cast<const unsigned short*>(zq_catalogue);
  } else if (bytes >= 2) {
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    unsigned short* turned = static_cast<unsigned short*>(at);
    for (size_t i = 0; i + 1 < bytes; i += 2)
      turned[i / 2] = static_cast<unsigned short>(zq_catalogue[i] | zq_catalogue[i + 1] << 8);
    units = turned;
  } else {
    return nullptr;
  }
  units_count = static_cast<int>(bytes / 2);
  *count = units_count;
  return units;
}

}  // namespace

const unsigned short* RawText(int number, int* length) {
  int count = 0;
  const unsigned short* units = CatalogueUnits(&count);
  if (units == nullptr) return nullptr;
  for (int at = 0; count - at >= 2;) {
    int id = units[at];
    int size = units[at + 1];
    at += 2;
    if (count - at < size) return nullptr;  // cut short: nothing past it
    if (id == number) {
      *length = size;
      return units + at;
    }
    at += size;
  }
  return nullptr;
}

bool ImageWhole() {
  // The system maps a program's segments from its file without looking at
  // the file's size: a page past the end of a copy cut short faults only
  // when read. The program headers lie in the file's first page, which any
  // program that runs has.
  const ElfW(Phdr)* headers = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
  unsigned long count = getauxval(AT_PHNUM);
  if (headers == nullptr) return true;
  unsigned long long image_end = 0;
  for (unsigned long i = 0; i < count; ++i) {
    if (headers[i].p_type != PT_LOAD) continue;
    unsigned long long end = static_cast<unsigned long long>(headers[i].p_offset) + headers[i].p_filesz;
    if (end > image_end) image_end = end;
  }
  struct stat st;
  // Without /proc there is nothing to compare with.
  if (stat("/proc/self/exe", &st) != 0) return true;
  return static_cast<unsigned long long>(st.st_size) >= image_end;
}

void ReleasePayload(const unsigned char* data, int size) {
  // The payloads are read in order: what lies before the end of these bytes
  // since the last release has been read too (names and sizes between
  // entries, entries not written), and goes with them. They are unchanged
  // pages of the executable, so dropping them loses nothing, and they come
  // back from the file if read again.
  static uintptr_t kept_from = 0;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t start = reinterpret_cast<uintptr_t>(data);
  if (kept_from == 0 || kept_from > start) kept_from = start & ~(page - 1);
  uintptr_t end = (start + static_cast<uintptr_t>(size > 0 ? size : 0)) & ~(page - 1);
  // A megabyte at a time: each release costs the system a round of work.
  if (end <= kept_from || end - kept_from < (1u << 20)) return;
  madvise(reinterpret_cast<void*>(kept_from), end - kept_from, MADV_DONTNEED);
  kept_from = end;
}

}  // namespace host
}  // namespace zq
