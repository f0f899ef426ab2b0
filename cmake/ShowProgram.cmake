# Says where a built program is and how large: cmake -DPROGRAM=path -P ShowProgram.cmake
file(SIZE "${PROGRAM}" bytes)
math(EXPR kib "(${bytes} + 1023) / 1024")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "Program built: ${PROGRAM} (${kib} KiB)")
