file(REMOVE_RECURSE
  "CMakeFiles/zq-pack.dir/__/src/archive.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/archive.cpp.o.d"
  "CMakeFiles/zq-pack.dir/__/src/catalogue.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/catalogue.cpp.o.d"
  "CMakeFiles/zq-pack.dir/__/src/digest.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/digest.cpp.o.d"
  "CMakeFiles/zq-pack.dir/__/src/file_set.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/file_set.cpp.o.d"
  "CMakeFiles/zq-pack.dir/__/src/names.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/names.cpp.o.d"
  "CMakeFiles/zq-pack.dir/__/src/seal.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/seal.cpp.o.d"
  "CMakeFiles/zq-pack.dir/__/src/takeback_record.cpp.o"
  "CMakeFiles/zq-pack.dir/__/src/takeback_record.cpp.o.d"
  "CMakeFiles/zq-pack.dir/pack.cpp.o"
  "CMakeFiles/zq-pack.dir/pack.cpp.o.d"
  "CMakeFiles/zq-pack.dir/pack_rules.cpp.o"
  "CMakeFiles/zq-pack.dir/pack_rules.cpp.o.d"
  "CMakeFiles/zq-pack.dir/packing.cpp.o"
  "CMakeFiles/zq-pack.dir/packing.cpp.o.d"
  "zq-pack"
  "zq-pack.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zq-pack.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
