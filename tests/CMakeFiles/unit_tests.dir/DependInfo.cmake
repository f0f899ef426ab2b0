
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/archive_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/archive_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/archive_test.cpp.o.d"
  "/work/main/src/catalogue_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/catalogue_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/catalogue_test.cpp.o.d"
  "/work/main/src/dialogue_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/dialogue_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/dialogue_test.cpp.o.d"
  "/work/main/src/disk_names_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/disk_names_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/disk_names_test.cpp.o.d"
  "/work/main/src/file_change_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/file_change_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/file_change_test.cpp.o.d"
  "/work/main/src/file_set_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/file_set_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/file_set_test.cpp.o.d"
  "/work/main/src/leftovers_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/leftovers_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/leftovers_test.cpp.o.d"
  "/work/main/src/map_update_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/map_update_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/map_update_test.cpp.o.d"
  "/work/main/src/misc_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/misc_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/misc_test.cpp.o.d"
  "/work/main/src/names_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/names_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/names_test.cpp.o.d"
  "/work/main/src/quorpatch_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/quorpatch_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/quorpatch_test.cpp.o.d"
  "/work/main/src/record_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/record_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/record_test.cpp.o.d"
  "/work/main/src/resources_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/resources_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/resources_test.cpp.o.d"
  "/work/main/src/room_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/room_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/room_test.cpp.o.d"
  "/work/main/src/seal_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/seal_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/seal_test.cpp.o.d"
  "/work/main/src/settling_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/settling_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/settling_test.cpp.o.d"
  "/work/main/src/takeback_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/takeback_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/takeback_test.cpp.o.d"
  "/work/main/src/wynpatch_test.cpp" "tests/CMakeFiles/unit_tests.dir/__/src/wynpatch_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/__/src/wynpatch_test.cpp.o.d"
  "/work/main/tests/zstd_decoder_test.cpp" "tests/CMakeFiles/unit_tests.dir/zstd_decoder_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/zstd_decoder_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/tests/CMakeFiles/zq_fake.dir/DependInfo.cmake"
  "/work/main/CMakeFiles/zq_core.dir/DependInfo.cmake"
  "/work/main/CMakeFiles/zq_zstd_decoder.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
