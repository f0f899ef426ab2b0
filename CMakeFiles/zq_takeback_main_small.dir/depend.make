# Empty dependencies file for zq_takeback_main_small.
# This may be replaced when dependencies are built.
