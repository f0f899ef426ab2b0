# The digest's one header (Debian's libxxhash-dev), compiled in on its own:
# a cross compiler does not look in the build machine's /usr/include, so the
# header is copied where every build can see it alone.
find_path(ZQ_XXHASH_HEADER_DIR xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(ZQ_XXHASH_INCLUDE "${CMAKE_BINARY_DIR}/xxhash")
configure_file("${ZQ_XXHASH_HEADER_DIR}/xxhash.h" "${ZQ_XXHASH_INCLUDE}/xxhash.h" COPYONLY)
