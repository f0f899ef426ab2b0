file(REMOVE_RECURSE
  "CMakeFiles/zq_platform.dir/src/platform/posix_console.cpp.o"
  "CMakeFiles/zq_platform.dir/src/platform/posix_console.cpp.o.d"
  "CMakeFiles/zq_platform.dir/src/platform/posix_disks.cpp.o"
  "CMakeFiles/zq_platform.dir/src/platform/posix_disks.cpp.o.d"
  "CMakeFiles/zq_platform.dir/src/platform/posix_embedded.cpp.o"
  "CMakeFiles/zq_platform.dir/src/platform/posix_embedded.cpp.o.d"
  "CMakeFiles/zq_platform.dir/src/platform/posix_files.cpp.o"
  "CMakeFiles/zq_platform.dir/src/platform/posix_files.cpp.o.d"
  "CMakeFiles/zq_platform.dir/src/platform/posix_memory.cpp.o"
  "CMakeFiles/zq_platform.dir/src/platform/posix_memory.cpp.o.d"
  "CMakeFiles/zq_platform.dir/src/platform/posix_names_calls.cpp.o"
  "CMakeFiles/zq_platform.dir/src/platform/posix_names_calls.cpp.o.d"
  "libzq_platform.a"
  "libzq_platform.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq_platform.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
