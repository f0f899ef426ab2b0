# The decompressor of the payloads, zq_zstd_decoder: a static library of
# zstd's decoder alone, built from Debian's libzstd source package (its
# bookworm security update) as scripts/fetch-zstd.sh unpacks it into the
# cache outside the repository. -DZQ_ZSTD_SOURCE=FOLDER builds it from
# another unpacked copy of that source instead. Its users include "zstd.h"
# (with ZSTD_STATIC_LINKING_ONLY for the static contexts); the build tools
# compress with Debian's libzstd-dev instead (tools/CMakeLists.txt).
set(ZQ_ZSTD_SOURCE "" CACHE PATH
    "An unpacked libzstd source to build the decoder from (empty: the one scripts/fetch-zstd.sh fetches)")

set(fetch "${PROJECT_SOURCE_DIR}/scripts/fetch-zstd.sh")
if(ZQ_ZSTD_SOURCE)
  get_filename_component(ZQ_ZSTD_DIR "${ZQ_ZSTD_SOURCE}" ABSOLUTE)
else()
  execute_process(COMMAND bash "${fetch}" --where OUTPUT_VARIABLE ZQ_ZSTD_DIR
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR ZQ_ZSTD_DIR STREQUAL "")
    message(FATAL_ERROR "bash could not run ${fetch}: the decompressor's source cannot be found")
  endif()
  if(NOT EXISTS "${ZQ_ZSTD_DIR}")
    message(STATUS "The decompressor's source is not in ${ZQ_ZSTD_DIR} yet: fetching it")
    execute_process(COMMAND bash "${fetch}" RESULT_VARIABLE failed ERROR_VARIABLE said)
    string(STRIP "${said}" said)
    if(failed)
      message(FATAL_ERROR "${said}\nRun bash scripts/fetch-zstd.sh once it can succeed, or give "
                          "-DZQ_ZSTD_SOURCE=FOLDER, a folder where Debian's libzstd source is unpacked.")
    endif()
  endif()
endif()

# The decoder's files and nothing else: no compressor, dictionary builder,
# legacy formats, threads or trace hooks.
set(ZQ_ZSTD_DECODER_SOURCES
  lib/common/entropy_common.c
  lib/common/error_private.c
  lib/common/fse_decompress.c
  lib/common/xxhash.c
  lib/common/zstd_common.c
  lib/decompress/huf_decompress.c
  lib/decompress/zstd_ddict.c
  lib/decompress/zstd_decompress.c
  lib/decompress/zstd_decompress_block.c)
foreach(file lib/zstd.h lib/zstd_errors.h LICENSE ${ZQ_ZSTD_DECODER_SOURCES})
  if(NOT EXISTS "${ZQ_ZSTD_DIR}/${file}")
    message(FATAL_ERROR "${ZQ_ZSTD_DIR} has no ${file}: it is not the libzstd source the decoder is built "
                        "from (Debian's libzstd 1.5.4+dfsg2-5+deb12u1, see scripts/fetch-zstd.sh)")
  endif()
endforeach()
list(TRANSFORM ZQ_ZSTD_DECODER_SOURCES PREPEND "${ZQ_ZSTD_DIR}/")

add_library(zq_zstd_decoder STATIC ${ZQ_ZSTD_DECODER_SOURCES})
target_include_directories(zq_zstd_decoder SYSTEM PUBLIC "${ZQ_ZSTD_DIR}/lib")
target_compile_definitions(zq_zstd_decoder PRIVATE
  # The current format alone, with one Huffman decoder and one sequence
  # decoder (each decodes any frame; the other of each, faster on some
  # data, would make the programs kilobytes larger), no error texts (the
  # programs tell the player in their own words), no trace hooks.
  ZSTD_LEGACY_SUPPORT=0 HUF_FORCE_DECOMPRESS_X1 ZSTD_FORCE_DECOMPRESS_SEQUENCES_SHORT ZSTD_STRIP_ERROR_STRINGS
  ZSTD_NO_TRACE
  # One build of its hot loops, for any x86-64: a second, for processors
  # with BMI2 and picked as it starts, would add some 17 KiB to each
  # program for a few per cent of decoding speed.
  DYNAMIC_BMI2=0
  # Its checksum's functions under names of their own, apart from the
  # digest's xxhash (src/digest.cpp), in any program that links both.
  XXH_NAMESPACE=ZSTD_
  # The C Huffman loop on every system, not the one in GNU assembly for
  # x86-64 ELF (lib/decompress/huf_decompress_amd64.S), which Windows could
  # not use anyway: built with -O3, the C loop decodes as fast (about 1.5 to
  # 1.7 GB/s either way on a 20 MB payload), and the assembly would add
  # 2.5 KB to the programs and code the sanitizers cannot see into.
  ZSTD_DISABLE_ASM)
target_compile_options(zq_zstd_decoder PRIVATE
  # Built for speed in every build: built for size, it decodes at half the
  # speed, and a large payload is most of a run's work.
  -O3
  # Each function and datum on its own, so that the programs' link leaves
  # out what they never call (on Windows functions only: data sections of
  # their own would land in the file, zeros and all).
  -ffunction-sections $<$<NOT:$<PLATFORM_ID:Windows>>:-fdata-sections>
  # On Windows, no unwind table: each function's would name it, and the
  # link keeps every function a table names, called or not (some 30 KiB of
  # the decoder's). Nothing unwinds through the decoder: it calls nothing
  # that raises, and the programs catch nothing.
  $<$<PLATFORM_ID:Windows>:-fno-asynchronous-unwind-tables -fno-unwind-tables>
  # Not our code: its warnings are its makers' to mend, and our -Wall
  # -Wextra would only bury ours.
  -w)
# The sanitizers and the fuzzer's instrumentation reach it as they reach
# the program's code.
target_link_libraries(zq_zstd_decoder PRIVATE zq_flags)
# On Windows, built as its own files rather than optimised with the
# program's as one: -O3 holds, and the program's -Oz does not reach it.
set_property(TARGET zq_zstd_decoder PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)

# The decoder's licence, handed out beside the programs that carry it: its
# makers' own text and copyright line, copied from the source it is built
# from (cmake/ProgramsReady.cmake makes it ready with each pair).
set(ZQ_ZSTD_NOTICE "${PROJECT_BINARY_DIR}/LICENSE-zstd.txt")
add_custom_command(OUTPUT "${ZQ_ZSTD_NOTICE}"
  COMMAND ${CMAKE_COMMAND} -E copy "${ZQ_ZSTD_DIR}/LICENSE" "${ZQ_ZSTD_NOTICE}"
  DEPENDS "${ZQ_ZSTD_DIR}/LICENSE"
  COMMENT "Copying zstd's licence, handed out beside the programs"
  VERBATIM)
