
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/archive.cpp" "CMakeFiles/zq_core.dir/src/archive.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/archive.cpp.o.d"
  "/work/main/src/catalogue.cpp" "CMakeFiles/zq_core.dir/src/catalogue.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/catalogue.cpp.o.d"
  "/work/main/src/catalogue_texts.cpp" "CMakeFiles/zq_core.dir/src/catalogue_texts.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/catalogue_texts.cpp.o.d"
  "/work/main/src/dialogue.cpp" "CMakeFiles/zq_core.dir/src/dialogue.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/dialogue.cpp.o.d"
  "/work/main/src/dialogue_steps.cpp" "CMakeFiles/zq_core.dir/src/dialogue_steps.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/dialogue_steps.cpp.o.d"
  "/work/main/src/digest.cpp" "CMakeFiles/zq_core.dir/src/digest.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/digest.cpp.o.d"
  "/work/main/src/disk_batch.cpp" "CMakeFiles/zq_core.dir/src/disk_batch.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/disk_batch.cpp.o.d"
  "/work/main/src/disk_held.cpp" "CMakeFiles/zq_core.dir/src/disk_held.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/disk_held.cpp.o.d"
  "/work/main/src/disk_io.cpp" "CMakeFiles/zq_core.dir/src/disk_io.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/disk_io.cpp.o.d"
  "/work/main/src/disk_looks.cpp" "CMakeFiles/zq_core.dir/src/disk_looks.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/disk_looks.cpp.o.d"
  "/work/main/src/disk_names.cpp" "CMakeFiles/zq_core.dir/src/disk_names.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/disk_names.cpp.o.d"
  "/work/main/src/disk_table.cpp" "CMakeFiles/zq_core.dir/src/disk_table.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/disk_table.cpp.o.d"
  "/work/main/src/file_change.cpp" "CMakeFiles/zq_core.dir/src/file_change.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/file_change.cpp.o.d"
  "/work/main/src/file_set.cpp" "CMakeFiles/zq_core.dir/src/file_set.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/file_set.cpp.o.d"
  "/work/main/src/frames.cpp" "CMakeFiles/zq_core.dir/src/frames.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/frames.cpp.o.d"
  "/work/main/src/interruption.cpp" "CMakeFiles/zq_core.dir/src/interruption.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/interruption.cpp.o.d"
  "/work/main/src/leftovers.cpp" "CMakeFiles/zq_core.dir/src/leftovers.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/leftovers.cpp.o.d"
  "/work/main/src/map_identity.cpp" "CMakeFiles/zq_core.dir/src/map_identity.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/map_identity.cpp.o.d"
  "/work/main/src/map_update.cpp" "CMakeFiles/zq_core.dir/src/map_update.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/map_update.cpp.o.d"
  "/work/main/src/misc.cpp" "CMakeFiles/zq_core.dir/src/misc.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/misc.cpp.o.d"
  "/work/main/src/names.cpp" "CMakeFiles/zq_core.dir/src/names.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/names.cpp.o.d"
  "/work/main/src/quorpatch.cpp" "CMakeFiles/zq_core.dir/src/quorpatch.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/quorpatch.cpp.o.d"
  "/work/main/src/record.cpp" "CMakeFiles/zq_core.dir/src/record.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/record.cpp.o.d"
  "/work/main/src/resources.cpp" "CMakeFiles/zq_core.dir/src/resources.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/resources.cpp.o.d"
  "/work/main/src/room.cpp" "CMakeFiles/zq_core.dir/src/room.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/room.cpp.o.d"
  "/work/main/src/seal.cpp" "CMakeFiles/zq_core.dir/src/seal.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/seal.cpp.o.d"
  "/work/main/src/settling.cpp" "CMakeFiles/zq_core.dir/src/settling.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/settling.cpp.o.d"
  "/work/main/src/takeback.cpp" "CMakeFiles/zq_core.dir/src/takeback.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/takeback.cpp.o.d"
  "/work/main/src/takeback_dialogue.cpp" "CMakeFiles/zq_core.dir/src/takeback_dialogue.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/takeback_dialogue.cpp.o.d"
  "/work/main/src/takeback_record.cpp" "CMakeFiles/zq_core.dir/src/takeback_record.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/takeback_record.cpp.o.d"
  "/work/main/src/wynpatch.cpp" "CMakeFiles/zq_core.dir/src/wynpatch.cpp.o" "gcc" "CMakeFiles/zq_core.dir/src/wynpatch.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/CMakeFiles/zq_zstd_decoder.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
