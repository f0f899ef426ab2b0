# Empty dependencies file for make_zstd_frames.
# This may be replaced when dependencies are built.
