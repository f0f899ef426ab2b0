file(REMOVE_RECURSE
  "CMakeFiles/make_fixtures.dir/make_fixtures.cpp.o"
  "CMakeFiles/make_fixtures.dir/make_fixtures.cpp.o.d"
  "make_fixtures"
  "make_fixtures.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/make_fixtures.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
