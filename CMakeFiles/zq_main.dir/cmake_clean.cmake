file(REMOVE_RECURSE
  "CMakeFiles/zq_main.dir/src/main.cpp.o"
  "CMakeFiles/zq_main.dir/src/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq_main.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
