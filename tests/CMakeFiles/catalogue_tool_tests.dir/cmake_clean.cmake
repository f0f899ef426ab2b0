file(REMOVE_RECURSE
  "CMakeFiles/catalogue_tool_tests.dir/catalogue_tool_test.cpp.o"
  "CMakeFiles/catalogue_tool_tests.dir/catalogue_tool_test.cpp.o.d"
  "CMakeFiles/catalogue_tool_tests.dir/run_util.cpp.o"
  "CMakeFiles/catalogue_tool_tests.dir/run_util.cpp.o.d"
  "catalogue_tool_tests"
  "catalogue_tool_tests.pdb"
  "catalogue_tool_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/catalogue_tool_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
