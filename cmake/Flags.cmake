# The compile and link flags, defined once. Every target links zq_flags:
# warnings, and the sanitizers when a build asks for them. The program's own
# code links zq_program_flags as well: no exceptions and no RTTI, and made
# for small programs.
if(TARGET zq_flags)
  return()
endif()
add_library(zq_flags INTERFACE)
target_compile_options(zq_flags INTERFACE -Wall -Wextra)
if(ZQ_SANITIZE)
  target_compile_options(zq_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(zq_flags INTERFACE -fsanitize=address,undefined)
endif()
if(ZQ_FUZZ)
  # The code under the fuzzer is instrumented for it; the fuzzer itself adds
  # libFuzzer's own main.
  target_compile_options(zq_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  target_link_options(zq_flags INTERFACE -fsanitize=address,undefined)
endif()
add_library(zq_program_flags INTERFACE)
target_compile_options(zq_program_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
  # Each function on its own, so that the programs' link leaves out what
  # nothing calls; and built for size: a program that waits on its disks
  # gains nothing from unrolled and cloned code, and must stay small (but for
  # the digest, see CMakeLists.txt); on Windows, where the code is all one
  # program's, as small as the compiler makes it.
  -ffunction-sections $<$<CONFIG:Release,RelWithDebInfo>:$<IF:$<PLATFORM_ID:Windows>,-Oz,-Os>>)
# The same sources and settings give the same bytes: a Windows program
# carries no link time (nor, then, a checksum that follows it).
target_link_options(zq_program_flags INTERFACE $<$<PLATFORM_ID:Windows>:-Wl,--no-insert-timestamp>)
target_link_libraries(zq_program_flags INTERFACE zq_flags)
