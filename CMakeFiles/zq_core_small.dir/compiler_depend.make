# Empty compiler generated dependencies file for zq_core_small.
# This may be replaced when dependencies are built.
