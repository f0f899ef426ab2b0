file(REMOVE_RECURSE
  "CMakeFiles/seal_tests.dir/run_util.cpp.o"
  "CMakeFiles/seal_tests.dir/run_util.cpp.o.d"
  "CMakeFiles/seal_tests.dir/seal_test.cpp.o"
  "CMakeFiles/seal_tests.dir/seal_test.cpp.o.d"
  "seal_tests"
  "seal_tests.pdb"
  "seal_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/seal_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
