file(REMOVE_RECURSE
  "CMakeFiles/injection_tests.dir/injection_test.cpp.o"
  "CMakeFiles/injection_tests.dir/injection_test.cpp.o.d"
  "CMakeFiles/injection_tests.dir/run_util.cpp.o"
  "CMakeFiles/injection_tests.dir/run_util.cpp.o.d"
  "injection_tests"
  "injection_tests.pdb"
  "injection_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/injection_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
