# zq_add_payload(NAME PRODUCT name BLOCK file [ARCHIVE file] [IDENTITY file]
#                [RECORD file] [PAIR_RECORD file] [DEPENDS targets...])
# An object library that embeds a correction block (payload 100), an archive
# (101), the record of the map the correction was made for (102), the
# take-back record of what the patch writes (103), the compiled message
# catalogue, and the seal of all of them (104, see src/seal.h), whose patch
# identity comes from the block and the take-back record of the pair
# (PAIR_RECORD, else RECORD); linking it into a program gives that program
# those payloads: assembled in with .incbin on POSIX systems, as resources
# (with the version record, naming PRODUCT, and the manifest) on Windows. A
# payload not given is not carried.
function(zq_escape_for_quotes out path)
  string(REPLACE "\\" "\\\\" escaped "${path}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

function(zq_add_payload name)
  cmake_parse_arguments(P "" "PRODUCT;BLOCK;ARCHIVE;IDENTITY;RECORD;PAIR_RECORD" "DEPENDS" ${ARGN})
  set(files_100 "${P_BLOCK}")
  set(files_101 "${P_ARCHIVE}")
  set(files_102 "${P_IDENTITY}")
  set(files_103 "${P_RECORD}")
  set(files_104 "${CMAKE_CURRENT_BINARY_DIR}/${name}.seal")
  set(pair_record "${P_PAIR_RECORD}")
  if(NOT pair_record)
    set(pair_record "${P_RECORD}")
  endif()
  # The seal is made again whenever a payload or the catalogue changes.
  set(carried "")
  set(sealed_files "")
  foreach(number 100 101 102 103)
    if(files_${number})
      list(APPEND carried --payload ${number} "${files_${number}}")
      list(APPEND sealed_files "${files_${number}}")
    endif()
  endforeach()
  add_custom_command(OUTPUT "${files_104}"
    COMMAND ${ZQ_TOOL_zq-pack} seal "${files_104}" --identity-of "${P_BLOCK}" "${pair_record}"
            --catalogue "${ZQ_CATALOGUE_BLOB}" ${carried}
    DEPENDS ${ZQ_TOOL_TARGETS} ${sealed_files} "${pair_record}" "${ZQ_CATALOGUE_BLOB}"
    COMMENT "Sealing the payloads of ${name}"
    VERBATIM)
  add_custom_target(${name}_seal DEPENDS "${files_104}")
  if(P_DEPENDS)
    add_dependencies(${name}_seal ${P_DEPENDS})
  endif()
  set(inputs "")
  foreach(number 100 101 102 103 104)
    set(ZQ_RC_LINE_${number} "")
    set(ZQ_INCBIN_${number} "")
    if(files_${number})
      zq_escape_for_quotes(escaped "${files_${number}}")
      set(ZQ_RC_LINE_${number} "${number} CUSTOM \"${escaped}\"")
      set(ZQ_INCBIN_${number} "    .incbin \"${escaped}\"")
      list(APPEND inputs "${files_${number}}")
    endif()
  endforeach()
  if(WIN32)
    zq_escape_for_quotes(ZQ_RC_CATALOGUE "${ZQ_CATALOGUE_RC}")
    zq_escape_for_quotes(ZQ_RC_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/zelQuorlamPatch.manifest")
    zq_escape_for_quotes(ZQ_RC_COMPANY "${ZQ_COMPANY_NAME}")
    zq_escape_for_quotes(ZQ_RC_PRODUCT "${P_PRODUCT}")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/resources.rc.in" "${source}" @ONLY)
    list(APPEND inputs "${ZQ_CATALOGUE_RC}" "${PROJECT_SOURCE_DIR}/cmake/zelQuorlamPatch.manifest")
  else()
    zq_escape_for_quotes(ZQ_CATALOGUE "${ZQ_CATALOGUE_BLOB}")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.S")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/payload.S.in" "${source}" @ONLY)
    # (The layout the object asks of the link, too: a changed one relinks.)
    list(APPEND inputs "${ZQ_CATALOGUE_BLOB}" "${PROJECT_SOURCE_DIR}/cmake/payload.ld")
  endif()
  add_library(${name} OBJECT "${source}")
  if(NOT WIN32)
    target_link_options(${name} INTERFACE "-Wl,-T,${PROJECT_SOURCE_DIR}/cmake/payload.ld")
  endif()
  # Neither compiler reports the files it includes: name them here so a
  # changed payload rebuilds this object, and only this object.
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${inputs}")
  add_dependencies(${name} ${name}_seal)
endfunction()
