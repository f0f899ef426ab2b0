file(REMOVE_RECURSE
  "libzq_zstd_decoder.a"
)
