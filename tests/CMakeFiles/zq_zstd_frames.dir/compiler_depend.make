# Empty custom commands generated dependencies file for zq_zstd_frames.
# This may be replaced when dependencies are built.
