file(REMOVE_RECURSE
  "CMakeFiles/contract_disks_tests.dir/contract_disks_test.cpp.o"
  "CMakeFiles/contract_disks_tests.dir/contract_disks_test.cpp.o.d"
  "CMakeFiles/contract_disks_tests.dir/disks.cpp.o"
  "CMakeFiles/contract_disks_tests.dir/disks.cpp.o.d"
  "CMakeFiles/contract_disks_tests.dir/run_util.cpp.o"
  "CMakeFiles/contract_disks_tests.dir/run_util.cpp.o.d"
  "contract_disks_tests"
  "contract_disks_tests.pdb"
  "contract_disks_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/contract_disks_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
