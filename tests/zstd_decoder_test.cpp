// The payloads' decoder (zq_zstd_decoder) as the programs use it: frames
// Debian's libzstd made (make_zstd_frames.cpp), decoded in the fixed
// memory of a static stream that accepts windows of at most 8 MiB, into a
// small output buffer as the programs write a file a chunk at a time, and
// each in one call.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

constexpr int kWindowLogMax = 23;

struct FrameCase {
  const char* file;
  unsigned long long window;  // as the frame's header says
  ZSTD_ErrorCode streamed;    // what decoding it in a stream of 8 MiB windows ends with
};

TEST(ZstdDecoder, DecodesFramesOfAtMostItsWindowAndRefusesLarger) {
  const std::string content = Read(ZQ_ZSTD_FRAMES "/content.bin");
  ASSERT_GT(content.size(), 1u << 20);
  const FrameCase cases[] = {
      {"window23.zst", 1ull << 23, ZSTD_error_no_error},
      {"window24.zst", 1ull << 24, ZSTD_error_frameParameter_windowTooLarge},
  };
  // The stream's memory, sized once for the largest window it accepts.
  std::vector<unsigned long long> memory(ZSTD_estimateDStreamSize(size_t{1} << kWindowLogMax) / 8 + 1);
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string frame = Read(std::string(ZQ_ZSTD_FRAMES "/") + c.file);
    ZSTD_frameHeader header;
    ASSERT_EQ(ZSTD_getFrameHeader(&header, frame.data(), frame.size()), 0u);
    EXPECT_EQ(header.windowSize, c.window);
    EXPECT_EQ(header.frameContentSize, ZSTD_CONTENTSIZE_UNKNOWN);
    EXPECT_EQ(header.checksumFlag, 1u);
    EXPECT_EQ(ZSTD_findFrameCompressedSize(frame.data(), frame.size()), frame.size());

    ZSTD_DStream* stream = ZSTD_initStaticDStream(memory.data(), memory.size() * 8);
    ASSERT_NE(stream, nullptr);
    ASSERT_FALSE(ZSTD_isError(ZSTD_DCtx_setParameter(stream, ZSTD_d_windowLogMax, kWindowLogMax)));
    std::string decoded;
    char chunk[64 * 1024];
    ZSTD_inBuffer in = {frame.data(), frame.size(), 0};
    size_t status = 1;
    // The input comes whole; the output leaves a chunk at a time, so the
    // stream keeps its window in its own memory.
    while (status != 0 && !ZSTD_isError(status)) {
      ZSTD_outBuffer out = {chunk, sizeof chunk, 0};
      status = ZSTD_decompressStream(stream, &out, &in);
      decoded.append(chunk, out.pos);
      if (!ZSTD_isError(status) && out.pos == 0 && in.pos == in.size) break;
    }
    if (c.streamed == ZSTD_error_no_error) {
      EXPECT_EQ(status, 0u);
      EXPECT_EQ(in.pos, frame.size());
      EXPECT_TRUE(decoded == content) << decoded.size() << " bytes decoded of " << content.size();
    } else {
      ASSERT_TRUE(ZSTD_isError(status));
      EXPECT_EQ(ZSTD_getErrorCode(status), c.streamed);
      EXPECT_TRUE(decoded.empty());
    }

    // In one call, into room for the whole content, the output is the
    // window: both frames decode, and a byte less of room is refused.
    std::vector<unsigned long long> context_memory(ZSTD_estimateDCtxSize() / 8 + 1);
    ZSTD_DCtx* context = ZSTD_initStaticDCtx(context_memory.data(), context_memory.size() * 8);
    ASSERT_NE(context, nullptr);
    std::string whole(content.size(), '\0');
    size_t size = ZSTD_decompressDCtx(context, whole.data(), whole.size(), frame.data(), frame.size());
    ASSERT_FALSE(ZSTD_isError(size)) << ZSTD_getErrorCode(size);
    EXPECT_EQ(size, content.size());
    EXPECT_TRUE(whole == content);
    size = ZSTD_decompressDCtx(context, whole.data(), whole.size() - 1, frame.data(), frame.size());
    EXPECT_EQ(ZSTD_getErrorCode(size), ZSTD_error_dstSize_tooSmall);
  }
}

// A frame damaged in one byte is refused, whatever the byte: by its
// checksum where the blocks still decode.
TEST(ZstdDecoder, RefusesAFrameChangedInOneByte) {
  const std::string content = Read(ZQ_ZSTD_FRAMES "/content.bin");
  const std::string frame = Read(ZQ_ZSTD_FRAMES "/window23.zst");
  std::vector<unsigned long long> memory(ZSTD_estimateDCtxSize() / 8 + 1);
  ZSTD_DCtx* context = ZSTD_initStaticDCtx(memory.data(), memory.size() * 8);
  ASSERT_NE(context, nullptr);
  std::string whole(content.size(), '\0');
  for (size_t at : {size_t{4}, size_t{7}, frame.size() / 2, frame.size() - 5, frame.size() - 1}) {
    std::string damaged = frame;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    size_t size = ZSTD_decompressDCtx(context, whole.data(), whole.size(), damaged.data(), damaged.size());
    EXPECT_TRUE(ZSTD_isError(size)) << "byte " << at << " of " << frame.size();
  }
}

}  // namespace
