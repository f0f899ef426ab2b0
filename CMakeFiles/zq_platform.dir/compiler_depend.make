# Empty compiler generated dependencies file for zq_platform.
# This may be replaced when dependencies are built.
