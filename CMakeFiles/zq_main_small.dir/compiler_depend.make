# Empty compiler generated dependencies file for zq_main_small.
# This may be replaced when dependencies are built.
