file(REMOVE_RECURSE
  "CMakeFiles/zq-catalogue.dir/catalogue.cpp.o"
  "CMakeFiles/zq-catalogue.dir/catalogue.cpp.o.d"
  "zq-catalogue"
  "zq-catalogue.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq-catalogue.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
