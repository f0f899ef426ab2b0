# The patch maker's settings, judged when the build is configured: a path
# that names nothing stops here, saying which setting, rather than as a bare
# missing file halfway through the build.
foreach(setting PATCH_CORRECTION_BLOCK PATCH_CATALOGUE PATCH_ARCHIVE PATCH_TARGET)
  if(${setting} AND (NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}"))
    message(FATAL_ERROR "${setting}: there is no file ${${setting}}; give the path of an existing file")
  endif()
endforeach()
if(PATCH_FILES AND NOT IS_DIRECTORY "${PATCH_FILES}")
  message(FATAL_ERROR "PATCH_FILES: there is no folder ${PATCH_FILES}; give the folder that holds the files to install")
endif()
if(PATCH_FILES AND PATCH_ARCHIVE)
  message(FATAL_ERROR "PATCH_FILES and PATCH_ARCHIVE both give the file set; keep one (-DPATCH_ARCHIVE= or -DPATCH_FILES=)")
endif()

# zq_pack_folder(FOLDER ARCHIVE)
# Packs every file under FOLDER into ARCHIVE at build time. The folder is
# listed again at each build, and every folder in it is a dependency too, so
# a file changed, added or removed repacks it.
function(zq_pack_folder folder archive)
  file(GLOB_RECURSE listed LIST_DIRECTORIES true CONFIGURE_DEPENDS "${folder}/*")
  set(inputs "${folder}")
  foreach(path ${listed})
    # A link is refused by the packer, saying which; as a dependency it
    # would fail first, with a bare message.
    if(NOT IS_SYMLINK "${path}")
      list(APPEND inputs "${path}")
    endif()
  endforeach()
  add_custom_command(OUTPUT "${archive}"
    COMMAND ${ZQ_TOOL_zq-pack} pack-dir "${folder}" "${archive}"
    DEPENDS ${ZQ_TOOL_TARGETS} ${inputs}
    COMMENT "Packing the files under ${folder}"
    VERBATIM)
endfunction()
