# Empty compiler generated dependencies file for zq_zstd_decoder_small.
# This may be replaced when dependencies are built.
