file(REMOVE_RECURSE
  "CMakeFiles/zq-standin.dir/standin.cpp.o"
  "CMakeFiles/zq-standin.dir/standin.cpp.o.d"
  "zq-standin"
  "zq-standin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq-standin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
