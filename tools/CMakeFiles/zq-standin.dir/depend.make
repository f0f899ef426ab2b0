# Empty dependencies file for zq-standin.
# This may be replaced when dependencies are built.
