
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/dialogue_test.cpp" "tests/CMakeFiles/e2e_tests.dir/dialogue_test.cpp.o" "gcc" "tests/CMakeFiles/e2e_tests.dir/dialogue_test.cpp.o.d"
  "/work/main/tests/lock_test.cpp" "tests/CMakeFiles/e2e_tests.dir/lock_test.cpp.o" "gcc" "tests/CMakeFiles/e2e_tests.dir/lock_test.cpp.o.d"
  "/work/main/tests/packed_test.cpp" "tests/CMakeFiles/e2e_tests.dir/packed_test.cpp.o" "gcc" "tests/CMakeFiles/e2e_tests.dir/packed_test.cpp.o.d"
  "/work/main/tests/patch_test.cpp" "tests/CMakeFiles/e2e_tests.dir/patch_test.cpp.o" "gcc" "tests/CMakeFiles/e2e_tests.dir/patch_test.cpp.o.d"
  "/work/main/tests/run_util.cpp" "tests/CMakeFiles/e2e_tests.dir/run_util.cpp.o" "gcc" "tests/CMakeFiles/e2e_tests.dir/run_util.cpp.o.d"
  "/work/main/tests/takeback_test.cpp" "tests/CMakeFiles/e2e_tests.dir/takeback_test.cpp.o" "gcc" "tests/CMakeFiles/e2e_tests.dir/takeback_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
