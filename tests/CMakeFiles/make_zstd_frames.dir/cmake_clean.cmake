file(REMOVE_RECURSE
  "CMakeFiles/make_zstd_frames.dir/make_zstd_frames.cpp.o"
  "CMakeFiles/make_zstd_frames.dir/make_zstd_frames.cpp.o.d"
  "make_zstd_frames"
  "make_zstd_frames.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/make_zstd_frames.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
