file(REMOVE_RECURSE
  "CMakeFiles/maker_tests.dir/maker_test.cpp.o"
  "CMakeFiles/maker_tests.dir/maker_test.cpp.o.d"
  "CMakeFiles/maker_tests.dir/run_util.cpp.o"
  "CMakeFiles/maker_tests.dir/run_util.cpp.o.d"
  "maker_tests"
  "maker_tests.pdb"
  "maker_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/maker_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
