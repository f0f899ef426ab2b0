file(REMOVE_RECURSE
  "CMakeFiles/accents_tests.dir/accents_test.cpp.o"
  "CMakeFiles/accents_tests.dir/accents_test.cpp.o.d"
  "CMakeFiles/accents_tests.dir/run_util.cpp.o"
  "CMakeFiles/accents_tests.dir/run_util.cpp.o.d"
  "accents_tests"
  "accents_tests.pdb"
  "accents_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/accents_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
