// zq-target: records the map a correction was made for.
//
//   zq-target MAP BLOCK OUT   writes OUT: MAP's size, and the digests of MAP
//                             and of MAP with BLOCK written at the
//                             correction's offset
//
// The installer then corrects that map, leaves it alone once corrected, and
// refuses any other file of its name. A block that does not fit inside MAP
// at the offset, or a MAP that already holds it, is refused here, so no
// player meets it.
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>

#include "digest.h"
#include "map_identity.h"
#include "wynpatch.h"

namespace {

bool ReadAll(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void DigestOf(const std::string& bytes, unsigned char* out) {
  zq::DigestBegin();
  zq::DigestAdd(bytes.data(), bytes.size());
  zq::DigestEnd(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: zq-target MAP BLOCK OUT\n");
    return 2;
  }
  std::string map, block;
  if (!ReadAll(argv[1], &map)) {
    fprintf(stderr, "zq-target: cannot read the map %s\n", argv[1]);
    return 1;
  }
  if (!ReadAll(argv[2], &block)) {
    fprintf(stderr, "zq-target: cannot read the correction block %s\n", argv[2]);
    return 1;
  }
  const unsigned long long end = static_cast<unsigned long long>(zq::kCorrectionOffset) + block.size();
  if (end > map.size()) {
    fprintf(stderr,
            "zq-target: the correction block (%zu bytes at offset %d) ends %llu bytes past the end of the "
            "map %s (%zu bytes); check PATCH_TARGET and PATCH_CORRECTION_BLOCK\n",
            block.size(), zq::kCorrectionOffset, end - map.size(), argv[1], map.size());
    return 1;
  }
  // A map that already holds the block is not the original: recorded, it
  // would have the program refuse every player's map as another version.
  if (map.compare(static_cast<size_t>(zq::kCorrectionOffset), block.size(), block) == 0) {
    fprintf(stderr,
            "zq-target: the map %s already holds the correction block at offset %d; PATCH_TARGET must be the "
            "original map, as the game installs it, before any correction (its .bak after a run of the patch)\n",
            argv[1], zq::kCorrectionOffset);
    return 1;
  }
  zq::Expected identity;
  identity.size = static_cast<long long>(map.size());
  DigestOf(map, identity.original);
  map.replace(static_cast<size_t>(zq::kCorrectionOffset), block.size(), block);
  DigestOf(map, identity.corrected);
  unsigned char record[zq::kMapIdentitySize];
  zq::PutMapIdentity(identity, record);
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(record), sizeof record);
  out.close();
  if (!out) {
    remove(argv[3]);
    fprintf(stderr, "zq-target: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
