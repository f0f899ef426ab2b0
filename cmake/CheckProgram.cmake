# Checks a built program as a player gets it; fails saying why:
#   cmake -DPROGRAM=path -DCHECK=alone -DTOOL=readelf|objdump -P CheckProgram.cmake
#     it runs on its own: a Linux program asks for no loader and no shared
#     library (readelf), a Windows program imports no DLL but Windows' own
#     (objdump);
#   cmake -DPROGRAM=path -DCHECK=size -DLIMIT=bytes -DSTRIP=strip [-DPAYLOADS=file;file] -P CheckProgram.cmake
#     stripped and without its payloads, it takes at most LIMIT bytes.
if(CHECK STREQUAL "alone")
  get_filename_component(tool_name "${TOOL}" NAME)
  if(tool_name MATCHES "readelf")
    execute_process(COMMAND "${TOOL}" -W -l -d "${PROGRAM}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${TOOL} could not read ${PROGRAM}")
    endif()
    string(REGEX MATCHALL "(INTERP|\\(NEEDED\\))[^\n]*" needs "${listing}")
    if(needs)
      message(FATAL_ERROR "${PROGRAM} is not static: it needs ${needs}")
    endif()
  else()
    execute_process(COMMAND "${TOOL}" -p "${PROGRAM}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    string(REGEX MATCHALL "DLL Name: [^\n]*" imports "${listing}")
    if(failed OR NOT imports)
      message(FATAL_ERROR "${TOOL} found no imports in ${PROGRAM}")
    endif()
    # What every Windows has, and only what the program may need of it.
    foreach(import ${imports})
      string(REGEX REPLACE "^DLL Name: *" "" dll "${import}")
      string(TOLOWER "${dll}" dll)
      if(NOT dll MATCHES "^(kernel32|user32|advapi32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
        message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows does not have of its own")
      endif()
    endforeach()
  endif()
elseif(CHECK STREQUAL "size")
  include("${CMAKE_CURRENT_LIST_DIR}/ProgramSize.cmake")
  zq_program_code_size("${PROGRAM}" "${PAYLOADS}" "${STRIP}" code)
  if(code GREATER LIMIT)
    message(FATAL_ERROR "${PROGRAM} takes ${code} bytes without its payloads, over ${LIMIT}")
  endif()
  message(STATUS "${PROGRAM}: ${code} bytes without its payloads, at most ${LIMIT}")
else()
  message(FATAL_ERROR "CHECK must be alone or size")
endif()
