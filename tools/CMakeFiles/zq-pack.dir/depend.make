# Empty dependencies file for zq-pack.
# This may be replaced when dependencies are built.
