file(REMOVE_RECURSE
  "libzq_zstd_decoder_small.a"
)
