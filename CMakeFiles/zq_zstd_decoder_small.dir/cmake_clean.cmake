file(REMOVE_RECURSE
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/entropy_common.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/entropy_common.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/error_private.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/error_private.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/fse_decompress.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/fse_decompress.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/xxhash.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/xxhash.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/zstd_common.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/common/zstd_common.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/huf_decompress.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/huf_decompress.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_ddict.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_ddict.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress.c.o.d"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress_block.c.o"
  "CMakeFiles/zq_zstd_decoder_small.dir/root/.cache/zelquorlam/zstd/libzstd-1.5.4+dfsg2-5+deb12u1/lib/decompress/zstd_decompress_block.c.o.d"
  "libzq_zstd_decoder_small.a"
  "libzq_zstd_decoder_small.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang C)
  include(CMakeFiles/zq_zstd_decoder_small.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
