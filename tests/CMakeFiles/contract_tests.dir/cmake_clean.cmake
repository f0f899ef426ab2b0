file(REMOVE_RECURSE
  "CMakeFiles/contract_tests.dir/__/src/platform/contract_place_posix.cpp.o"
  "CMakeFiles/contract_tests.dir/__/src/platform/contract_place_posix.cpp.o.d"
  "CMakeFiles/contract_tests.dir/__/src/platform/contract_test.cpp.o"
  "CMakeFiles/contract_tests.dir/__/src/platform/contract_test.cpp.o.d"
  "contract_tests"
  "contract_tests.pdb"
  "contract_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/contract_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
