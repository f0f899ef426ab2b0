file(REMOVE_RECURSE
  "CMakeFiles/fs_tests.dir/disks.cpp.o"
  "CMakeFiles/fs_tests.dir/disks.cpp.o.d"
  "CMakeFiles/fs_tests.dir/fs_test.cpp.o"
  "CMakeFiles/fs_tests.dir/fs_test.cpp.o.d"
  "CMakeFiles/fs_tests.dir/run_util.cpp.o"
  "CMakeFiles/fs_tests.dir/run_util.cpp.o.d"
  "fs_tests"
  "fs_tests.pdb"
  "fs_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/fs_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
