file(REMOVE_RECURSE
  "CMakeFiles/flush_order_tests.dir/flush_order_test.cpp.o"
  "CMakeFiles/flush_order_tests.dir/flush_order_test.cpp.o.d"
  "CMakeFiles/flush_order_tests.dir/run_util.cpp.o"
  "CMakeFiles/flush_order_tests.dir/run_util.cpp.o.d"
  "flush_order_tests"
  "flush_order_tests.pdb"
  "flush_order_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/flush_order_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
