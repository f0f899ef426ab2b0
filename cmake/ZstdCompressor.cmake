# zq_zstd_compressor: Debian's libzstd-dev, whole (compressor and decoder),
# for the build machine's tools and tests. The programs never link it: they
# carry the decoder alone (zq_zstd_decoder, cmake/Zstd.cmake).
if(TARGET zq_zstd_compressor)
  return()
endif()
find_package(zstd 1.5 CONFIG QUIET NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARGET zstd::libzstd_shared)
  message(FATAL_ERROR "zstd's library for the build tools was not found: install Debian's libzstd-dev "
                      "(apt-get install libzstd-dev; scripts/setup.sh does, as root)")
endif()
add_library(zq_zstd_compressor INTERFACE)
target_link_libraries(zq_zstd_compressor INTERFACE zstd::libzstd_shared)
