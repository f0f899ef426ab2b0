# Empty dependencies file for zq-target.
# This may be replaced when dependencies are built.
