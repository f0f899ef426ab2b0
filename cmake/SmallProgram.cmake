# The programs a player is handed, small: linked statically against musl
# rather than glibc, with no C++ library at run time (no exceptions, no RTTI,
# nothing the C++ run time would have to start), and every function or datum
# nothing calls left out. glibc's static C library alone is most of a
# megabyte; musl's is a few kilobytes, and still runs on any x86-64 Linux.
#
# The program's code is compiled a second time for it, against musl's
# headers: the tests, the tools, the sanitized and fuzzing builds keep glibc
# and the C++ library as they are. Where musl is missing (Debian's
# musl-tools), the programs are linked statically against glibc as before.
#
#   zq_small_program(TARGET)
# makes the program TARGET small, after its target_link_libraries: each
# library of the program's own code that it links is replaced by a twin
# built from the same sources against musl, and the link uses musl's start
# files and C library alone. A Windows program starts on its own
# (src/platform/win32_start.c), without the C run time's start-up, and
# links the DLLs it calls and the toolchain's helpers alone.

set(ZQ_SMALL_PROGRAMS OFF)
if(NOT ZQ_SANITIZE AND NOT ZQ_FUZZ AND NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(musl_triplet "${CMAKE_SYSTEM_PROCESSOR}-linux-musl")
  find_path(ZQ_MUSL_INCLUDE_DIR stdio.h PATHS "/usr/include/${musl_triplet}" "/usr/lib/musl/include"
            NO_DEFAULT_PATH)
  set(musl_libs "/usr/lib/${musl_triplet}" "/usr/lib/musl/lib")
  find_file(ZQ_MUSL_CRT1 crt1.o PATHS ${musl_libs} NO_DEFAULT_PATH)
  find_file(ZQ_MUSL_CRTI crti.o PATHS ${musl_libs} NO_DEFAULT_PATH)
  find_file(ZQ_MUSL_CRTN crtn.o PATHS ${musl_libs} NO_DEFAULT_PATH)
  find_file(ZQ_MUSL_LIBC libc.a PATHS ${musl_libs} NO_DEFAULT_PATH)
  # The compiler's own headers (stddef.h, stdarg.h) and helper routines.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=include
                  OUTPUT_VARIABLE ZQ_COMPILER_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
                  OUTPUT_VARIABLE ZQ_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(ZQ_MUSL_INCLUDE_DIR AND ZQ_MUSL_CRT1 AND ZQ_MUSL_CRTI AND ZQ_MUSL_CRTN AND ZQ_MUSL_LIBC
     AND EXISTS "${ZQ_COMPILER_INCLUDE_DIR}/stddef.h" AND EXISTS "${ZQ_LIBGCC}")
    set(ZQ_SMALL_PROGRAMS ON)
    message(STATUS "The programs are linked statically against musl (${ZQ_MUSL_LIBC})")
  else()
    message(STATUS "musl was not found (Debian's musl-tools): the programs are linked statically "
                   "against glibc, and are most of a megabyte larger")
  endif()
endif()

if(ZQ_SMALL_PROGRAMS AND NOT TARGET zq_small_flags)
  add_library(zq_small_flags INTERFACE)
  # musl's headers, then the compiler's own, and no C++ library's: a
  # program that needs anything of it does not compile.
  target_compile_options(zq_small_flags INTERFACE
    -nostdinc "-isystem${ZQ_MUSL_INCLUDE_DIR}" "-isystem${ZQ_COMPILER_INCLUDE_DIR}"
    -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pie -fdata-sections)
endif()

# The twin of the library `name` against musl: the same sources, include
# directories, definitions and options, linking the twins of what it links.
function(zq_small_twin name out)
  set(twin ${name}_small)
  set(${out} ${twin} PARENT_SCOPE)
  if(TARGET ${twin})
    return()
  endif()
  get_target_property(type ${name} TYPE)
  get_target_property(sources ${name} SOURCES)
  get_target_property(source_dir ${name} SOURCE_DIR)
  set(absolute "")
  foreach(source ${sources})
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    list(APPEND absolute "${source}")
  endforeach()
  if(type STREQUAL "OBJECT_LIBRARY")
    add_library(${twin} OBJECT EXCLUDE_FROM_ALL ${absolute})
  else()
    add_library(${twin} STATIC EXCLUDE_FROM_ALL ${absolute})
  endif()
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value ${name} ${property})
    if(value)
      set_property(TARGET ${twin} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(links ${name} LINK_LIBRARIES)
  zq_small_links("${links}" twin_links)
  target_link_libraries(${twin} PRIVATE ${twin_links} zq_small_flags)
endfunction()

# `links` with each library of compiled code replaced by its twin.
function(zq_small_links links out)
  set(result "")
  foreach(item ${links})
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      get_target_property(sources ${item} SOURCES)
      set(compiled OFF)
      foreach(source ${sources})
        if(source MATCHES "\\.(c|cc|cpp|cxx)$")
          set(compiled ON)
        endif()
      endforeach()
      if(compiled AND (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY"))
        zq_small_twin(${item} item)
      endif()
    endif()
    list(APPEND result ${item})
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# `links` followed by every library of compiled code they link in turn, each
# once. A program names them all itself so that every one comes before
# musl's C library on its link line: one that only a library links (the
# decoder, linked by zq_core) would otherwise come after it, and its calls
# into the C library would find nothing left to resolve them.
function(zq_small_closure links out)
  set(result "${links}")
  set(queue "${links}")
  while(queue)
    list(POP_FRONT queue item)
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(NOT (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY"))
      continue()
    endif()
    get_target_property(links_of_item ${item} LINK_LIBRARIES)
    foreach(link ${links_of_item})
      if(TARGET ${link} AND NOT link IN_LIST result)
        get_target_property(type ${link} TYPE)
        if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
          list(APPEND result ${link})
          list(APPEND queue ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(zq_small_program target)
  if(WIN32)
    # The programs' own start (win32_start.c) instead of the C run time's,
    # and of the libraries only the import libraries of the DLLs it calls
    # (msvcrt's among them), MinGW's own helpers and the compiler's: a
    # run-time symbol the code comes to need fails the link. The stack
    # probe, which the compiler calls in large frames, is taken in before
    # the program is optimised as one: taken in after, this linker crashes.
    # (Data in sections of their own would land in the program's file,
    # zeros and all: functions only.)
    target_link_libraries(${target} PRIVATE zq_win32_start)
    target_link_options(${target} PRIVATE -static -nostdlib -Wl,-e,ZqStart -Wl,-u,___chkstk_ms
                        -Wl,--gc-sections)
    target_link_libraries(${target} PRIVATE
      -Wl,--start-group -lkernel32 -luser32 -lmsvcrt -lmingwex -lgcc -Wl,--end-group)
    return()
  endif()
  if(NOT ZQ_SMALL_PROGRAMS)
    target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
    return()
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  zq_small_links("${links}" small_links)
  zq_small_closure("${small_links}" small_links)
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${small_links})
  # musl's start files around the program, its C library and the compiler's
  # helpers after it, nothing else: a C++ run-time symbol the code comes to
  # need fails the link rather than bringing the C++ library in.
  target_link_options(${target} PRIVATE
    -static -nostdlib -no-pie "${ZQ_MUSL_CRT1}" "${ZQ_MUSL_CRTI}" -Wl,--gc-sections -Wl,--build-id=none
    -Wl,-z,noseparate-code)
  target_link_libraries(${target} PRIVATE zq_small_flags
    -Wl,--start-group "${ZQ_MUSL_LIBC}" "${ZQ_LIBGCC}" -Wl,--end-group "${ZQ_MUSL_CRTN}")
endfunction()
