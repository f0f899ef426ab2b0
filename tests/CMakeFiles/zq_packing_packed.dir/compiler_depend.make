# Empty custom commands generated dependencies file for zq_packing_packed.
# This may be replaced when dependencies are built.
