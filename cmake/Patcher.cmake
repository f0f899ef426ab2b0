# zq_add_patcher(NAME BLOCK ARCHIVE [IDENTITY FILE] [DEPENDS TARGETS...])
# A patcher program that carries the given correction block and archive (and
# the build's catalogue), and with IDENTITY the record of the map the
# correction was made for: the program's own code, built once, linked with
# payloads of its own. TARGETS make the payload files.
function(zq_add_patcher name block archive)
  cmake_parse_arguments(PATCHER "" "IDENTITY" "DEPENDS" ${ARGN})
  zq_add_payload(${name}_payload "${block}" "${archive}" "${PATCHER_IDENTITY}" zq_payload_data
                 ${PATCHER_DEPENDS})
  add_executable(${name})
  target_link_libraries(${name} PRIVATE zq_main zq_core zq_platform ${name}_payload zq_program_flags)
  if(NOT ZQ_SANITIZE)
    # One file a player can be handed: no shared library to find (on
    # Windows, none beyond those every Windows has).
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
