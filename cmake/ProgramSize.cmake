# zq_program_code_size(PROGRAM PAYLOADS STRIP OUT)
# The size in bytes of PROGRAM as a player gets it (stripped with STRIP,
# when given), less the bytes of the payload files PAYLOADS that it embeds as
# they are: its code, the catalogue and what the format itself needs. Both
# programs lay each payload in whole, so the difference is the same whatever
# the patch carries.
function(zq_program_code_size program payloads strip out)
  set(measured "${program}")
  if(strip)
    set(measured "${program}.zq-size")
    execute_process(COMMAND "${strip}" -o "${measured}" "${program}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${strip} could not strip a copy of ${program}")
    endif()
  endif()
  file(SIZE "${measured}" bytes)
  if(strip)
    file(REMOVE "${measured}")
  endif()
  foreach(payload ${payloads})
    file(SIZE "${payload}" payload_bytes)
    math(EXPR bytes "${bytes} - ${payload_bytes}")
  endforeach()
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()
