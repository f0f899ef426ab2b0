
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/archive.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/archive.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/archive.cpp.o.d"
  "/work/main/src/catalogue.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/catalogue.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/catalogue.cpp.o.d"
  "/work/main/src/digest.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/digest.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/digest.cpp.o.d"
  "/work/main/src/file_set.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/file_set.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/file_set.cpp.o.d"
  "/work/main/src/names.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/names.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/names.cpp.o.d"
  "/work/main/src/seal.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/seal.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/seal.cpp.o.d"
  "/work/main/src/takeback_record.cpp" "tools/CMakeFiles/zq-pack.dir/__/src/takeback_record.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/__/src/takeback_record.cpp.o.d"
  "/work/main/tools/pack.cpp" "tools/CMakeFiles/zq-pack.dir/pack.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/pack.cpp.o.d"
  "/work/main/tools/pack_rules.cpp" "tools/CMakeFiles/zq-pack.dir/pack_rules.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/pack_rules.cpp.o.d"
  "/work/main/tools/packing.cpp" "tools/CMakeFiles/zq-pack.dir/packing.cpp.o" "gcc" "tools/CMakeFiles/zq-pack.dir/packing.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
