file(REMOVE_RECURSE
  "CMakeFiles/pack_tests.dir/pack_test.cpp.o"
  "CMakeFiles/pack_tests.dir/pack_test.cpp.o.d"
  "CMakeFiles/pack_tests.dir/run_util.cpp.o"
  "CMakeFiles/pack_tests.dir/run_util.cpp.o.d"
  "pack_tests"
  "pack_tests.pdb"
  "pack_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/pack_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
