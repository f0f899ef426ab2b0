
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/platform/posix_console.cpp" "CMakeFiles/zq_platform.dir/src/platform/posix_console.cpp.o" "gcc" "CMakeFiles/zq_platform.dir/src/platform/posix_console.cpp.o.d"
  "/work/main/src/platform/posix_disks.cpp" "CMakeFiles/zq_platform.dir/src/platform/posix_disks.cpp.o" "gcc" "CMakeFiles/zq_platform.dir/src/platform/posix_disks.cpp.o.d"
  "/work/main/src/platform/posix_embedded.cpp" "CMakeFiles/zq_platform.dir/src/platform/posix_embedded.cpp.o" "gcc" "CMakeFiles/zq_platform.dir/src/platform/posix_embedded.cpp.o.d"
  "/work/main/src/platform/posix_files.cpp" "CMakeFiles/zq_platform.dir/src/platform/posix_files.cpp.o" "gcc" "CMakeFiles/zq_platform.dir/src/platform/posix_files.cpp.o.d"
  "/work/main/src/platform/posix_memory.cpp" "CMakeFiles/zq_platform.dir/src/platform/posix_memory.cpp.o" "gcc" "CMakeFiles/zq_platform.dir/src/platform/posix_memory.cpp.o.d"
  "/work/main/src/platform/posix_names_calls.cpp" "CMakeFiles/zq_platform.dir/src/platform/posix_names_calls.cpp.o" "gcc" "CMakeFiles/zq_platform.dir/src/platform/posix_names_calls.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
