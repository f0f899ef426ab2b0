# zq_make_ready(PATCHER TAKEBACK)
# The two programs a patch maker hands out are linked into staging/ and,
# with ZQ_SIGN_PKCS12, signed into signed/. The `programs` step makes the
# pair ready once both are built, checked and signed: it writes ready.txt,
# naming each with its SHA-256 and the patch identity the pair carries, and
# the licence handed out beside them (zstd's, whose decoder they carry:
# ZQ_ZSTD_NOTICE) with its SHA-256, and says where each program is and how
# large (the payloads of each in
# ZQ_PAYLOADS_<name>). It puts nothing where players' copies are taken from:
# cmake/HandOut.cmake does, for one or both systems' pairs in one step, and
# only from pairs whose ready.txt still names them as they are.
#
# $<TARGET_FILE:...> stays the staged program, which the tests run.
function(zq_make_ready patcher takeback)
  set(staging "${PROJECT_BINARY_DIR}/staging")
  set_target_properties(${patcher} ${takeback} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${staging}")
  set(ready "")
  foreach(program ${patcher} ${takeback})
    set(staged "${staging}/${program}${CMAKE_EXECUTABLE_SUFFIX}")
    if(WIN32 AND ZQ_SIGN_PKCS12)
      set(signed "${PROJECT_BINARY_DIR}/signed/${program}${CMAKE_EXECUTABLE_SUFFIX}")
      add_custom_command(OUTPUT "${signed}"
        COMMAND ${CMAKE_COMMAND} "-DIN=${staged}" "-DOUT=${signed}" "-DTOOL=${ZQ_OSSLSIGNCODE}"
                "-DPKCS12=${ZQ_SIGN_PKCS12}" "-DPASSWORD_FILE=${ZQ_SIGN_PASSWORD_FILE}"
                -P "${PROJECT_SOURCE_DIR}/cmake/SignProgram.cmake"
        DEPENDS ${program} "${ZQ_SIGN_PKCS12}" ${ZQ_SIGN_PASSWORD_FILE} "${ZQ_SIGNING_STAMP}"
        COMMENT "Signing ${program}${CMAKE_EXECUTABLE_SUFFIX}"
        VERBATIM)
      set(staged "${signed}")
    endif()
    list(APPEND ready "${staged}")
  endforeach()
  set(shown "")
  foreach(index 0 1)
    list(GET ready ${index} path)
    list(GET ARGV ${index} program)
    string(REPLACE ";" "$<SEMICOLON>" payloads "${ZQ_PAYLOADS_${program}}")
    list(APPEND shown
      COMMAND ${CMAKE_COMMAND} "-DPROGRAM=${path}" "-DPAYLOADS=${payloads}" "-DSTRIP=${CMAKE_STRIP}"
              -P "${PROJECT_SOURCE_DIR}/cmake/ShowProgram.cmake")
  endforeach()
  if(WIN32)
    set(system windows)
  else()
    set(system linux)
  endif()
  list(GET ready 0 patcher_ready)
  list(GET ready 1 takeback_ready)
  set(listing "${PROJECT_BINARY_DIR}/ready.txt")
  add_custom_command(OUTPUT "${listing}"
    COMMAND ${CMAKE_COMMAND} "-DSYSTEM=${system}" "-DPATCHER=${patcher_ready}" "-DTAKEBACK=${takeback_ready}"
            "-DPATCHER_SEAL=${PROJECT_BINARY_DIR}/${patcher}_payload.seal"
            "-DTAKEBACK_SEAL=${PROJECT_BINARY_DIR}/${takeback}_payload.seal"
            "-DNOTICE=${ZQ_ZSTD_NOTICE}" "-DOUT=${listing}" -P "${PROJECT_SOURCE_DIR}/cmake/ReadyPair.cmake"
    ${shown}
    DEPENDS ${patcher} ${takeback} ${ready} "${ZQ_ZSTD_NOTICE}" "${ZQ_SIGNING_STAMP}"
            "${PROJECT_SOURCE_DIR}/cmake/ReadyPair.cmake"
    COMMENT "Making ${patcher} and ${takeback} ready to hand out together"
    VERBATIM)
  add_custom_target(programs ALL DEPENDS "${listing}")
  add_dependencies(programs ${patcher} ${takeback})
endfunction()
