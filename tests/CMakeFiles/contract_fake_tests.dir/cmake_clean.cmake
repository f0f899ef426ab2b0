file(REMOVE_RECURSE
  "CMakeFiles/contract_fake_tests.dir/__/src/digest.cpp.o"
  "CMakeFiles/contract_fake_tests.dir/__/src/digest.cpp.o.d"
  "CMakeFiles/contract_fake_tests.dir/__/src/platform/contract_place_fake.cpp.o"
  "CMakeFiles/contract_fake_tests.dir/__/src/platform/contract_place_fake.cpp.o.d"
  "CMakeFiles/contract_fake_tests.dir/__/src/platform/contract_test.cpp.o"
  "CMakeFiles/contract_fake_tests.dir/__/src/platform/contract_test.cpp.o.d"
  "CMakeFiles/contract_fake_tests.dir/__/src/seal.cpp.o"
  "CMakeFiles/contract_fake_tests.dir/__/src/seal.cpp.o.d"
  "contract_fake_tests"
  "contract_fake_tests.pdb"
  "contract_fake_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/contract_fake_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
