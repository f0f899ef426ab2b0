# zq_add_patcher(NAME BLOCK ARCHIVE [IDENTITY FILE] [UNCHECKED] [DEPENDS TARGETS...])
# A patcher program that carries the given correction block and archive (and
# the build's catalogue), and with IDENTITY the record of the map the
# correction was made for: the program's own code, built once, linked with
# payloads of its own. TARGETS make the payload files. Unless UNCHECKED, the
# packer checks the archive first (and, given PATCH_TARGET, that the block
# fits that map), and the build stops on what would fail a player.
function(zq_add_patcher name block archive)
  cmake_parse_arguments(PATCHER "UNCHECKED" "IDENTITY" "DEPENDS" ${ARGN})
  set(depends zq_payload_data ${PATCHER_DEPENDS})
  if(NOT PATCHER_UNCHECKED)
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}.checked")
    set(map_check "")
    if(PATCH_TARGET)
      set(map_check --block "${block}" --map "${PATCH_TARGET}")
    endif()
    add_custom_command(OUTPUT "${stamp}"
      COMMAND ${ZQ_TOOL_zq-pack} check "${archive}" ${map_check}
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS ${ZQ_TOOL_TARGETS} "${archive}" "${block}" ${PATCH_TARGET}
      COMMENT "Checking the file set of ${name}"
      VERBATIM)
    add_custom_target(${name}_check DEPENDS "${stamp}")
    add_dependencies(${name}_check ${depends})
    list(APPEND depends ${name}_check)
  endif()
  zq_add_payload(${name}_payload "${block}" "${archive}" "${PATCHER_IDENTITY}" ${depends})
  add_executable(${name})
  target_link_libraries(${name} PRIVATE zq_main zq_core zq_platform ${name}_payload zq_program_flags)
  if(NOT ZQ_SANITIZE)
    # One file a player can be handed: no shared library to find (on
    # Windows, none beyond those every Windows has), and small.
    zq_small_program(${name})
  endif()
  # What a player is handed carries no symbols; a developer's build type
  # keeps them.
  target_link_options(${name} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()
