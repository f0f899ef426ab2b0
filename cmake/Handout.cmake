# zq_hand_out(PATCHER TAKEBACK)
# The two programs a patch maker hands out are linked into staging/ and
# only put where players' copies are taken from (the build folder) by one
# step that needs both, built, checked and, with ZQ_SIGN_PKCS12, signed: a
# build that fails anywhere before it leaves the pair handed out before, so
# a patcher never stands beside a take-back program made from other
# settings. The step also writes SHA256SUMS beside them and says where each
# program is and how large (the payloads of each in ZQ_PAYLOADS_<name>).
#
# $<TARGET_FILE:...> stays the staged program, which the tests run.
function(zq_hand_out patcher takeback)
  set(staging "${PROJECT_BINARY_DIR}/staging")
  set_target_properties(${patcher} ${takeback} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${staging}")
  set(sources "")
  set(signed_programs "")
  set(handed "")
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
      list(APPEND signed_programs "${signed}")
    endif()
    list(APPEND sources "${staged}")
    list(APPEND handed "${PROJECT_BINARY_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}")
  endforeach()
  set(shown "")
  foreach(program ${patcher} ${takeback})
    string(REPLACE ";" "$<SEMICOLON>" payloads "${ZQ_PAYLOADS_${program}}")
    list(APPEND shown
      COMMAND ${CMAKE_COMMAND} "-DPROGRAM=${PROJECT_BINARY_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}"
              "-DPAYLOADS=${payloads}" "-DSTRIP=${CMAKE_STRIP}" -P "${PROJECT_SOURCE_DIR}/cmake/ShowProgram.cmake")
  endforeach()
  list(GET sources 0 patcher_source)
  list(GET sources 1 takeback_source)
  list(GET handed 0 patcher_handed)
  list(GET handed 1 takeback_handed)
  add_custom_command(OUTPUT ${handed} "${PROJECT_BINARY_DIR}/SHA256SUMS"
    COMMAND ${CMAKE_COMMAND} "-DPATCHER=${patcher_source}" "-DTAKEBACK=${takeback_source}"
            "-DPATCHER_TO=${patcher_handed}" "-DTAKEBACK_TO=${takeback_handed}"
            -P "${PROJECT_SOURCE_DIR}/cmake/HandOutPair.cmake"
    ${shown}
    DEPENDS ${patcher} ${takeback} ${sources} "${ZQ_SIGNING_STAMP}" "${PROJECT_SOURCE_DIR}/cmake/HandOutPair.cmake"
    COMMENT "Handing out ${patcher} and ${takeback} together"
    VERBATIM)
  # The pair ready to hand out, and not yet handed out: scripts/make-patch.sh
  # makes every build's pair ready before it hands out any.
  add_custom_target(handout_ready DEPENDS ${signed_programs})
  add_dependencies(handout_ready ${patcher} ${takeback})
  add_custom_target(handout ALL DEPENDS ${handed} "${PROJECT_BINARY_DIR}/SHA256SUMS")
  add_dependencies(handout handout_ready)
endfunction()
