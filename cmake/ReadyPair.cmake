# Makes a built, checked and signed pair ready to hand out:
#   cmake -DSYSTEM=linux|windows -DPATCHER=program -DTAKEBACK=program -DPATCHER_SEAL=seal
#         -DTAKEBACK_SEAL=seal -DNOTICE=licence -DOUT=ready.txt -P ReadyPair.cmake
# OUT names the system, the patch identity both programs carry (the first
# half of each one's seal, which must agree), and the name, path and SHA-256
# of each program and of the licence handed out beside them, which
# cmake/HandOut.cmake checks again on the copies it hands out. The older OUT goes first, so that a failure here leaves no pair ready.
file(REMOVE "${OUT}" "${OUT}.zq-part")
set(identities "")
foreach(seal "${PATCHER_SEAL}" "${TAKEBACK_SEAL}")
  file(SIZE "${seal}" size)
  if(NOT size EQUAL 32)
    message(FATAL_ERROR "${seal} is no seal (${size} bytes, not 32): build the programs again")
  endif()
  file(READ "${seal}" identity LIMIT 16 HEX)
  list(APPEND identities "${identity}")
endforeach()
list(GET identities 0 identity)
list(GET identities 1 takeback_identity)
if(NOT identity STREQUAL takeback_identity)
  message(FATAL_ERROR "${PATCHER} and ${TAKEBACK} carry other patch identities (${identity}, "
                      "${takeback_identity}): build the programs again")
endif()
set(lines "system=${SYSTEM}\nidentity=${identity}\n")
foreach(role PATCHER TAKEBACK NOTICE)
  string(TOLOWER "${role}" key)
  get_filename_component(name "${${role}}" NAME)
  file(SHA256 "${${role}}" digest)
  string(APPEND lines "${key}=${name}\n${key}_sha256=${digest}\n${key}_path=${${role}}\n")
endforeach()
file(WRITE "${OUT}.zq-part" "${lines}")
file(RENAME "${OUT}.zq-part" "${OUT}")
