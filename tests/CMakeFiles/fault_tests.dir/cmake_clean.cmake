file(REMOVE_RECURSE
  "CMakeFiles/fault_tests.dir/disks.cpp.o"
  "CMakeFiles/fault_tests.dir/disks.cpp.o.d"
  "CMakeFiles/fault_tests.dir/fault_test.cpp.o"
  "CMakeFiles/fault_tests.dir/fault_test.cpp.o.d"
  "CMakeFiles/fault_tests.dir/run_util.cpp.o"
  "CMakeFiles/fault_tests.dir/run_util.cpp.o.d"
  "fault_tests"
  "fault_tests.pdb"
  "fault_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/fault_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
