# Puts a patcher and its take-back program where players' copies are taken
# from, and their SHA256SUMS beside them:
#   cmake -DPATCHER=built -DTAKEBACK=built -DPATCHER_TO=path -DTAKEBACK_TO=path -P HandOutPair.cmake
# Both are first copied beside their places under temporary names; then the
# old take-back program goes before the new patcher comes in, and the new
# take-back program last. Stopped at any point, the folder holds the old
# pair, a patcher alone, or the new pair: never a patcher beside a take-back
# program of other settings.
foreach(program PATCHER TAKEBACK)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${${program}}" "${${program}_TO}.zq-part"
                  RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${PATCHER_TO}.zq-part" "${TAKEBACK_TO}.zq-part")
    message(FATAL_ERROR "could not copy ${${program}} to ${${program}_TO}.zq-part: nothing was handed out")
  endif()
endforeach()

get_filename_component(folder "${PATCHER_TO}" DIRECTORY)
set(sums "${folder}/SHA256SUMS")
file(REMOVE "${sums}" "${TAKEBACK_TO}")
file(RENAME "${PATCHER_TO}.zq-part" "${PATCHER_TO}")
file(RENAME "${TAKEBACK_TO}.zq-part" "${TAKEBACK_TO}")

# In sha256sum's own format, names relative to the folder, so that
# `sha256sum -c SHA256SUMS` checks the copies wherever they are taken.
set(lines "")
foreach(program "${PATCHER_TO}" "${TAKEBACK_TO}")
  file(SHA256 "${program}" digest)
  get_filename_component(name "${program}" NAME)
  string(APPEND lines "${digest}  ${name}\n")
endforeach()
file(WRITE "${sums}.zq-part" "${lines}")
file(RENAME "${sums}.zq-part" "${sums}")
