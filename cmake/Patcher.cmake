# zq_add_patcher(NAME BLOCK ARCHIVE [IDENTITY FILE] [UNCHECKED] [COMPRESSION LEVEL|none]
#                [DEPENDS TARGETS...])
# A patcher program that carries the given correction block and archive (and
# the build's catalogue), and with IDENTITY the record of the map the
# correction was made for: the program's own code, built once, linked with
# payloads of its own. TARGETS make the payload files. Unless UNCHECKED, the
# packer checks the archive first (and, given PATCH_TARGET, that the block
# fits that map), and the build stops on what would fail a player; the
# archive's files are then carried compressed at LEVEL (PATCH_COMPRESSION
# when not given), or as they are with none. ZQ_CARRIED_NAME, set in the
# caller's scope, names the file set as the program carries it.
#
# Beside it, always, its take-back program (NAME with "Patch" made
# "Unpatch"): the same block and catalogue, and instead of the archive a
# record of what each of its names receives, so a patch maker ships a
# matching pair.
function(zq_program name main)
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${main} zq_core zq_platform ${name}_payload zq_program_flags)
  if(NOT ZQ_SANITIZE)
    # One file a player can be handed: no shared library to find (on
    # Windows, none beyond those every Windows has), and small.
    zq_small_program(${name})
  endif()
  # What a player is handed carries no symbols; a developer's build type
  # keeps them.
  target_link_options(${name} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()

function(zq_add_patcher name block archive)
  cmake_parse_arguments(PATCHER "UNCHECKED" "IDENTITY;COMPRESSION" "DEPENDS" ${ARGN})
  if(NOT PATCHER_COMPRESSION)
    set(PATCHER_COMPRESSION "${PATCH_COMPRESSION}")
  endif()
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
  # The files compressed as the program carries them, unless the maker
  # asks for them as they are, or the archive is embedded unchecked (it
  # may be malformed on purpose, and only the plain archive shows that).
  set(carried "${archive}")
  if(NOT PATCHER_UNCHECKED AND NOT PATCHER_COMPRESSION STREQUAL "none")
    set(carried "${CMAKE_CURRENT_BINARY_DIR}/${name}.packed")
    add_custom_command(OUTPUT "${carried}"
      COMMAND ${ZQ_TOOL_zq-pack} compress "${archive}" "${carried}" --level ${PATCHER_COMPRESSION}
      DEPENDS ${ZQ_TOOL_TARGETS} "${archive}"
      COMMENT "Compressing the file set of ${name}"
      VERBATIM)
    add_custom_target(${name}_compress DEPENDS "${carried}")
    add_dependencies(${name}_compress ${depends})
    list(APPEND depends ${name}_compress)
  endif()
  set(ZQ_CARRIED_${name} "${carried}" PARENT_SCOPE)
  string(REPLACE "Patch" "Unpatch" companion "${name}")
  if(companion STREQUAL name)
    set(companion "${name}_takeback")
  endif()
  set(record "${CMAKE_CURRENT_BINARY_DIR}/${companion}.record")
  zq_add_payload(${name}_payload PRODUCT zelQuorlamPatch BLOCK "${block}" ARCHIVE "${carried}"
                 IDENTITY "${PATCHER_IDENTITY}" PAIR_RECORD "${record}" DEPENDS ${depends} ${companion}_record)
  zq_program(${name} zq_main)

  add_custom_command(OUTPUT "${record}"
    COMMAND ${ZQ_TOOL_zq-pack} record "${archive}" "${record}"
    DEPENDS ${ZQ_TOOL_TARGETS} "${archive}"
    COMMENT "Recording what ${name} writes, for ${companion}"
    VERBATIM)
  add_custom_target(${companion}_record DEPENDS "${record}")
  add_dependencies(${companion}_record ${depends})
  zq_add_payload(${companion}_payload PRODUCT zelQuorlamUnpatch BLOCK "${block}" RECORD "${record}"
                 DEPENDS ${depends} ${companion}_record)
  zq_program(${companion} zq_takeback_main)
endfunction()
