# The block and the catalogue always name a file: given empty, each goes
# back to the project's own, rather than leaving every later build of this
# folder to fail on a command given no file.
foreach(setting PATCH_CORRECTION_BLOCK PATCH_CATALOGUE)
  if("${${setting}}" STREQUAL "")
    get_property(doc CACHE ${setting} PROPERTY HELPSTRING)
    set(${setting} "${ZQ_DEFAULT_${setting}}" CACHE FILEPATH "${doc}" FORCE)
    message(NOTICE "${setting} was given empty: it is back to its default, ${ZQ_DEFAULT_${setting}}; "
                   "give -D${setting}=FILE for a file of your own")
  endif()
endforeach()

# The patch maker's settings, judged when the build is configured: a path
# that names nothing stops here, saying which setting, rather than as a bare
# missing file halfway through the build.
foreach(setting PATCH_CORRECTION_BLOCK PATCH_CATALOGUE PATCH_ARCHIVE PATCH_TARGET
                ZQ_SIGN_PKCS12 ZQ_SIGN_PASSWORD_FILE)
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

if(NOT PATCH_COMPRESSION MATCHES "^(none|[1-9]|1[0-9]|2[0-2])$")
  message(FATAL_ERROR "PATCH_COMPRESSION: ${PATCH_COMPRESSION} is no compression; give a level from 1 to 22 "
                      "(-DPATCH_COMPRESSION=19, the default) or none to carry the files as they are")
endif()
if(NOT ZQ_SYSTEMS MATCHES "^(both|linux|windows)$")
  message(FATAL_ERROR "ZQ_SYSTEMS: ${ZQ_SYSTEMS} is no choice of systems; give -DZQ_SYSTEMS=both (the default), "
                      "linux or windows")
endif()

# An empty block would have the program back up the map and change nothing
# in it. The block is judged again whenever it changes.
if(NOT PATCH_UNCHECKED)
  file(SIZE "${PATCH_CORRECTION_BLOCK}" block_size)
  if(block_size EQUAL 0)
    message(FATAL_ERROR "PATCH_CORRECTION_BLOCK: ${PATCH_CORRECTION_BLOCK} is empty; give the file that holds "
                        "the correction block")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PATCH_CORRECTION_BLOCK}")

# Signing the Windows programs: the tool is looked for now, so a missing one
# stops the configuration rather than the build after its longest steps.
# The settings are kept in a file whose change signs or hands out anew.
if(WIN32 AND ZQ_SIGN_PKCS12)
  find_program(ZQ_OSSLSIGNCODE osslsigncode)
  if(NOT ZQ_OSSLSIGNCODE)
    message(FATAL_ERROR "ZQ_SIGN_PKCS12: signing the Windows programs needs osslsigncode, which is not "
                        "installed; install it (apt-get install osslsigncode, as scripts/make-patch.sh does "
                        "as root) or give -DZQ_SIGN_PKCS12= to build them unsigned")
  endif()
endif()
if(ZQ_SIGN_PASSWORD_FILE AND NOT ZQ_SIGN_PKCS12)
  message(NOTICE "ZQ_SIGN_PASSWORD_FILE is given without ZQ_SIGN_PKCS12: nothing is signed")
endif()
set(ZQ_SIGNING_STAMP "${PROJECT_BINARY_DIR}/signing.txt")
file(CONFIGURE OUTPUT "${ZQ_SIGNING_STAMP}"
     CONTENT "ZQ_SIGN_PKCS12=${ZQ_SIGN_PKCS12}\nZQ_SIGN_PASSWORD_FILE=${ZQ_SIGN_PASSWORD_FILE}\n" @ONLY)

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
