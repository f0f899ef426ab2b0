file(REMOVE_RECURSE
  "CMakeFiles/zq_takeback_main.dir/src/takeback_main.cpp.o"
  "CMakeFiles/zq_takeback_main.dir/src/takeback_main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq_takeback_main.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
