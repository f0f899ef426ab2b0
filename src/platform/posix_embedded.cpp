// The embedded data on Linux and other POSIX systems: the payloads and the
// catalogue are laid into the executable by the build's payload object.
#include <link.h>
#include <stdint.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue.h"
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
  return begin;
}

int LoadText(int number, char* out, int out_size) {
  return CatalogueText(zq_catalogue, static_cast<int>(zq_catalogue_end - zq_catalogue), number, out,
                       out_size);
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
  // Only whole pages inside the range: the bytes around it may be in use.
  // They are unchanged pages of the executable, so dropping them loses
  // nothing.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t start = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(size > 0 ? size : 0)) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace host
}  // namespace zq
