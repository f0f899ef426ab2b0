// Writes zstd frames for the decoder's unit test, made by Debian's libzstd
// as the build tools make the payloads:
//
//   make_zstd_frames OUTDIR
//
// content.bin, 1.5 MiB of text-like bytes (long enough for many blocks and
// matches far back), and two frames of it, each with its checksum and with
// no content size in its header, so that the header names the window the
// compressor was given: window23.zst (8 MiB, the most the programs accept)
// and window24.zst (16 MiB).
#include <zstd.h>

#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Write(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out.flush());
}

// Words drawn from a small vocabulary, so that most of the content is
// matches at every distance and the rest is literals the entropy coder
// packs.
std::string Content() {
  static const char* const words[] = {"quorlam", "cave", "map", "patch", "texture", "light", "rock",
                                      "script", "the", "of", "dax", "sp_3", "bsp", "\n", "0x1f",
                                      "entrée", "œuvre"};
  std::string text;
  uint32_t state = 12345;
  while (text.size() < 3 * 512 * 1024) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % (sizeof words / sizeof words[0])];
    text += (state & 0x300) ? ' ' : ',';
  }
  return text;
}

// The frame of `content` with windowLog `window_log`, streamed in so that
// the compressor never learns the content's size and keeps the window it
// was given.
bool Frame(const std::string& content, int window_log, std::string* frame) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  bool ok = cctx && !ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 19)) &&
            !ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, window_log)) &&
            !ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1));
  std::vector<char> out(ZSTD_CStreamOutSize());
  ZSTD_inBuffer in = {content.data(), 0, 0};
  for (size_t fed = 0; ok;) {
    bool last = fed == content.size();
    in.size = fed = std::min(content.size(), fed + 64 * 1024);
    ZSTD_outBuffer to = {out.data(), out.size(), 0};
    size_t left = ZSTD_compressStream2(cctx, &to, &in, last ? ZSTD_e_end : ZSTD_e_continue);
    ok = !ZSTD_isError(left);
    frame->append(out.data(), to.pos);
    if (last && left == 0) break;
  }
  ZSTD_freeCCtx(cctx);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const std::string content = Content();
  if (!Write(dir + "/content.bin", content)) return 1;
  for (int window_log : {23, 24}) {
    std::string frame;
    if (!Frame(content, window_log, &frame) ||
        !Write(dir + "/window" + std::to_string(window_log) + ".zst", frame)) {
      fprintf(stderr, "make_zstd_frames: could not write the frame of window log %d\n", window_log);
      return 1;
    }
  }
  return 0;
}
