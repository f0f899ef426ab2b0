# Empty dependencies file for zq_core.
# This may be replaced when dependencies are built.
