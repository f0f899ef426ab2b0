file(REMOVE_RECURSE
  "CMakeFiles/e2e_tests.dir/dialogue_test.cpp.o"
  "CMakeFiles/e2e_tests.dir/dialogue_test.cpp.o.d"
  "CMakeFiles/e2e_tests.dir/lock_test.cpp.o"
  "CMakeFiles/e2e_tests.dir/lock_test.cpp.o.d"
  "CMakeFiles/e2e_tests.dir/packed_test.cpp.o"
  "CMakeFiles/e2e_tests.dir/packed_test.cpp.o.d"
  "CMakeFiles/e2e_tests.dir/patch_test.cpp.o"
  "CMakeFiles/e2e_tests.dir/patch_test.cpp.o.d"
  "CMakeFiles/e2e_tests.dir/run_util.cpp.o"
  "CMakeFiles/e2e_tests.dir/run_util.cpp.o.d"
  "CMakeFiles/e2e_tests.dir/takeback_test.cpp.o"
  "CMakeFiles/e2e_tests.dir/takeback_test.cpp.o.d"
  "e2e_tests"
  "e2e_tests.pdb"
  "e2e_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/e2e_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
