file(REMOVE_RECURSE
  "CMakeFiles/embedded_tests.dir/embedded_test.cpp.o"
  "CMakeFiles/embedded_tests.dir/embedded_test.cpp.o.d"
  "embedded_tests"
  "embedded_tests.pdb"
  "embedded_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/embedded_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
