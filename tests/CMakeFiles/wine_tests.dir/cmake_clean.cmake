file(REMOVE_RECURSE
  "CMakeFiles/wine_tests.dir/disks.cpp.o"
  "CMakeFiles/wine_tests.dir/disks.cpp.o.d"
  "CMakeFiles/wine_tests.dir/run_util.cpp.o"
  "CMakeFiles/wine_tests.dir/run_util.cpp.o.d"
  "CMakeFiles/wine_tests.dir/wine_test.cpp.o"
  "CMakeFiles/wine_tests.dir/wine_test.cpp.o.d"
  "wine_tests"
  "wine_tests.pdb"
  "wine_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/wine_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
