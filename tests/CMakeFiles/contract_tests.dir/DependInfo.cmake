
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/platform/contract_place_posix.cpp" "tests/CMakeFiles/contract_tests.dir/__/src/platform/contract_place_posix.cpp.o" "gcc" "tests/CMakeFiles/contract_tests.dir/__/src/platform/contract_place_posix.cpp.o.d"
  "/work/main/src/platform/contract_test.cpp" "tests/CMakeFiles/contract_tests.dir/__/src/platform/contract_test.cpp.o" "gcc" "tests/CMakeFiles/contract_tests.dir/__/src/platform/contract_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/CMakeFiles/zq_platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
