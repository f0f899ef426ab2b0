# Empty dependencies file for zq_main.
# This may be replaced when dependencies are built.
