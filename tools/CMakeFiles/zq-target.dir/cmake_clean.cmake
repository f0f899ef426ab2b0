file(REMOVE_RECURSE
  "CMakeFiles/zq-target.dir/__/src/digest.cpp.o"
  "CMakeFiles/zq-target.dir/__/src/digest.cpp.o.d"
  "CMakeFiles/zq-target.dir/__/src/map_identity.cpp.o"
  "CMakeFiles/zq-target.dir/__/src/map_identity.cpp.o.d"
  "CMakeFiles/zq-target.dir/target.cpp.o"
  "CMakeFiles/zq-target.dir/target.cpp.o.d"
  "zq-target"
  "zq-target.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq-target.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
