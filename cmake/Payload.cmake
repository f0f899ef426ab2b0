# zq_add_payload(NAME BLOCK ARCHIVE DEPENDS...)
# An object library that embeds a correction block, an archive and the
# compiled message catalogue; linking it into a program gives that program
# those payloads: assembled in with .incbin on POSIX systems, as resources
# (with the version record and the manifest) on Windows.
function(zq_escape_for_quotes out path)
  string(REPLACE "\\" "\\\\" escaped "${path}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

function(zq_add_payload name block archive)
  if(WIN32)
    zq_escape_for_quotes(ZQ_RC_BLOCK "${block}")
    zq_escape_for_quotes(ZQ_RC_ARCHIVE "${archive}")
    zq_escape_for_quotes(ZQ_RC_CATALOGUE "${ZQ_CATALOGUE_RC}")
    zq_escape_for_quotes(ZQ_RC_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/zelQuorlamPatch.manifest")
    zq_escape_for_quotes(ZQ_RC_COMPANY "${ZQ_COMPANY_NAME}")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/resources.rc.in" "${source}" @ONLY)
    set(inputs "${block};${archive};${ZQ_CATALOGUE_RC};${PROJECT_SOURCE_DIR}/cmake/zelQuorlamPatch.manifest")
  else()
    zq_escape_for_quotes(ZQ_BLOCK "${block}")
    zq_escape_for_quotes(ZQ_ARCHIVE "${archive}")
    zq_escape_for_quotes(ZQ_CATALOGUE "${ZQ_CATALOGUE_BLOB}")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.S")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/payload.S.in" "${source}" @ONLY)
    set(inputs "${block};${archive};${ZQ_CATALOGUE_BLOB}")
  endif()
  add_library(${name} OBJECT "${source}")
  # Neither compiler reports the files it includes: name them here so a
  # changed payload rebuilds this object, and only this object.
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${inputs}")
  if(ARGN)
    add_dependencies(${name} ${ARGN})
  endif()
endfunction()
