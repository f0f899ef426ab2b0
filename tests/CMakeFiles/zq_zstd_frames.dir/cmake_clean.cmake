file(REMOVE_RECURSE
  "CMakeFiles/zq_zstd_frames"
  "fixtures/zstd/content.bin"
  "fixtures/zstd/window23.zst"
  "fixtures/zstd/window24.zst"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_zstd_frames.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
