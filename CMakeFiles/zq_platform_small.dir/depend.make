# Empty dependencies file for zq_platform_small.
# This may be replaced when dependencies are built.
