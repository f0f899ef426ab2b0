# Hands out the pairs of one or both systems' builds, in one step:
#   cmake -DBUILDS="build-patch;build-patch-windows" -DHANDOUT=handout -P HandOut.cmake
# Each build's pair must be ready (its `programs` step, which writes
# ready.txt). The four programs must carry one patch identity, and each must
# still be as its ready.txt names it, as must the licence of the decoder
# they carry, handed out beside them. They are copied, with each system's
# SHA256SUMS of all three, into HANDOUT.zq-part/linux and HANDOUT.zq-part/windows, and
# the copies checked against the sums; only then does that folder take
# HANDOUT's place, by two renames: HANDOUT to HANDOUT.zq-old, then the new
# folder to HANDOUT. A failure before leaves HANDOUT as it was; a run stopped
# between the two renames is finished or undone by the next one, which puts
# HANDOUT.zq-old back where no HANDOUT stands. HANDOUT holds what players
# get and nothing else, so a system not built now has no folder there.
cmake_minimum_required(VERSION 3.16)
if(NOT BUILDS OR NOT HANDOUT)
  message(FATAL_ERROR "usage: cmake -DBUILDS=build;build -DHANDOUT=folder -P HandOut.cmake")
endif()
get_filename_component(HANDOUT "${HANDOUT}" ABSOLUTE)
set(part "${HANDOUT}.zq-part")
set(old "${HANDOUT}.zq-old")

function(zq_rename from to result)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E rename "${from}" "${to}"
                  RESULT_VARIABLE failed ERROR_VARIABLE said)
  string(STRIP "${said}" said)
  set(${result} "${said}" PARENT_SCOPE)
  if(failed AND said STREQUAL "")
    set(${result} "could not rename ${from} to ${to}" PARENT_SCOPE)
  elseif(NOT failed)
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

# What an earlier run stopped between its renames left.
if(EXISTS "${old}")
  if(EXISTS "${HANDOUT}")
    file(REMOVE_RECURSE "${old}")
  else()
    zq_rename("${old}" "${HANDOUT}" said)
    if(said)
      message(FATAL_ERROR "an earlier hand-out stopped halfway, and ${old} could not be put back as "
                          "${HANDOUT}: ${said}")
    endif()
  endif()
endif()
file(REMOVE_RECURSE "${part}")

function(zq_fail why)
  file(REMOVE_RECURSE "${part}")
  message(FATAL_ERROR "${why}")
endfunction()

set(systems "")
set(identity "")
set(identity_of "")
foreach(build ${BUILDS})
  get_filename_component(build "${build}" ABSOLUTE)
  set(listing "${build}/ready.txt")
  if(NOT EXISTS "${listing}")
    zq_fail("${build} has no pair ready to hand out: build its programs first "
            "(cmake --build ${build} --target programs)")
  endif()
  file(STRINGS "${listing}" lines)
  foreach(key system identity patcher patcher_sha256 patcher_path takeback takeback_sha256 takeback_path
              notice notice_sha256 notice_path)
    set(ready_${key} "")
  endforeach()
  foreach(line ${lines})
    if(line MATCHES "^([a-z_0-9]+)=(.*)$")
      set(ready_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(NOT ready_system MATCHES "^(linux|windows)$" OR ready_system IN_LIST systems)
    zq_fail("${listing}: no system, or the system of another build given: give each system's build once")
  endif()
  if(identity STREQUAL "")
    set(identity "${ready_identity}")
    set(identity_of "${build}")
  elseif(NOT ready_identity STREQUAL identity)
    zq_fail("the programs of ${build} carry another patch than those of ${identity_of} (identity "
            "${ready_identity}, not ${identity}): they were built from other settings; build both "
            "from the same ones")
  endif()
  list(APPEND systems "${ready_system}")
  file(MAKE_DIRECTORY "${part}/${ready_system}")
  set(sums "")
  foreach(role patcher takeback notice)
    set(from "${ready_${role}_path}")
    set(to "${part}/${ready_system}/${ready_${role}}")
    if(from STREQUAL "")
      zq_fail("${listing} names no ${role} (made ready by an older build?): build the programs of ${build} again")
    elseif(NOT EXISTS "${from}")
      zq_fail("${from}, made ready in ${listing}, is gone: build the programs of ${build} again")
    endif()
    file(COPY "${from}" DESTINATION "${part}/${ready_system}")
    if(NOT EXISTS "${to}")
      zq_fail("could not copy ${from} into ${part}/${ready_system}")
    endif()
    file(SHA256 "${to}" digest)
    if(NOT digest STREQUAL ready_${role}_sha256)
      zq_fail("${from} is no longer the program made ready in ${listing} (a build stopped since?): build "
              "the programs of ${build} again")
    endif()
    # In sha256sum's own format, names relative to the folder, so that
    # `sha256sum -c SHA256SUMS` checks the copies wherever they are taken.
    string(APPEND sums "${digest}  ${ready_${role}}\n")
  endforeach()
  file(WRITE "${part}/${ready_system}/SHA256SUMS" "${sums}")
  file(READ "${part}/${ready_system}/SHA256SUMS" written)
  if(NOT written STREQUAL sums)
    zq_fail("could not write ${part}/${ready_system}/SHA256SUMS")
  endif()
endforeach()

if(EXISTS "${HANDOUT}")
  zq_rename("${HANDOUT}" "${old}" said)
  if(said)
    zq_fail("could not move the programs handed out before aside: ${said}")
  endif()
endif()
zq_rename("${part}" "${HANDOUT}" said)
if(said)
  if(EXISTS "${old}")
    zq_rename("${old}" "${HANDOUT}" back)
  endif()
  zq_fail("could not put the new programs in place: ${said}")
endif()
file(REMOVE_RECURSE "${old}")
string(REPLACE ";" " and " shown "${systems}")
message(STATUS "Handed out together in ${HANDOUT}: the programs of ${shown}, patch identity ${identity}")
