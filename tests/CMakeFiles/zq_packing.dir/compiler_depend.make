# Empty custom commands generated dependencies file for zq_packing.
# This may be replaced when dependencies are built.
