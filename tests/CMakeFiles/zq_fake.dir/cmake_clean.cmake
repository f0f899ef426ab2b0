file(REMOVE_RECURSE
  "CMakeFiles/zq_fake.dir/__/src/platform/platform_fake.cpp.o"
  "CMakeFiles/zq_fake.dir/__/src/platform/platform_fake.cpp.o.d"
  "libzq_fake.a"
  "libzq_fake.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq_fake.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
