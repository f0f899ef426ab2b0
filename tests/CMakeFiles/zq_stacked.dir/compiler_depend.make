# Empty custom commands generated dependencies file for zq_stacked.
# This may be replaced when dependencies are built.
