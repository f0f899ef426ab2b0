
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/entropy_common.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/entropy_common.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/entropy_common.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/error_private.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/error_private.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/error_private.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/fse_decompress.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/fse_decompress.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/fse_decompress.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/xxhash.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/xxhash.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/xxhash.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/zstd_common.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/zstd_common.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/zstd_common.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/huf_decompress.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/huf_decompress.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/huf_decompress.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_ddict.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_ddict.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_ddict.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress.c.o.d"
  "/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress_block.c" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress_block.c.o" "gcc" "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress_block.c.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
