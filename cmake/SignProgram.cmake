# Signs a Windows program with the patch maker's certificate:
#   cmake -DIN=program -DOUT=signed -DTOOL=osslsigncode -DPKCS12=file [-DPASSWORD_FILE=file] -P SignProgram.cmake
# OUT appears only once signed, so a failed signing leaves nothing a later
# build could hand out unsigned.
set(password "")
if(PASSWORD_FILE)
  set(password -readpass "${PASSWORD_FILE}")
endif()
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(REMOVE "${OUT}" "${OUT}.zq-part")
execute_process(COMMAND "${TOOL}" sign -pkcs12 "${PKCS12}" ${password} -h sha256
                        -in "${IN}" -out "${OUT}.zq-part"
                OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUT}.zq-part")
  string(STRIP "${said}" said)
  string(REPLACE "\n" " " said "${said}")
  message(FATAL_ERROR "ZQ_SIGN_PKCS12: signing ${IN} with ${PKCS12} failed (${said}); check the file "
                      "and its password (ZQ_SIGN_PASSWORD_FILE), or give -DZQ_SIGN_PKCS12= to build unsigned")
endif()
file(RENAME "${OUT}.zq-part" "${OUT}")
