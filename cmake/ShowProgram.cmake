# Says where a built program is, how large, and how large without its
# payloads (the files it embeds as they are, as PAYLOADS), as a player would
# get it (stripped with STRIP):
#   cmake -DPROGRAM=path [-DPAYLOADS=file;file] [-DSTRIP=strip] -P ShowProgram.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ProgramSize.cmake")
file(SIZE "${PROGRAM}" bytes)
math(EXPR kib "(${bytes} + 1023) / 1024")
zq_program_code_size("${PROGRAM}" "${PAYLOADS}" "${STRIP}" code)
math(EXPR code_kib "(${code} + 1023) / 1024")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo
  "Program built: ${PROGRAM} (${kib} KiB; ${code_kib} KiB without its payloads)")
