# zq_add_payload(NAME BLOCK ARCHIVE CATALOGUE_BLOB DEPENDS...)
# An object library that embeds a correction block, an archive and a compiled
# catalogue; linking it into a program gives that program those payloads.
function(zq_add_payload name block archive catalogue_blob)
  foreach(path block archive catalogue_blob)
    string(REPLACE "\\" "\\\\" escaped "${${path}}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    set(ZQ_${path}_ESCAPED "${escaped}")
  endforeach()
  set(ZQ_BLOCK "${ZQ_block_ESCAPED}")
  set(ZQ_ARCHIVE "${ZQ_archive_ESCAPED}")
  set(ZQ_CATALOGUE "${ZQ_catalogue_blob_ESCAPED}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.S")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/payload.S.in" "${source}" @ONLY)
  add_library(${name} OBJECT "${source}")
  # The assembler does not report the files it includes: name them here so a
  # changed payload rebuilds this object, and only this object.
  set_source_files_properties("${source}" PROPERTIES
    OBJECT_DEPENDS "${block};${archive};${catalogue_blob}")
  if(ARGN)
    add_dependencies(${name} ${ARGN})
  endif()
endfunction()
