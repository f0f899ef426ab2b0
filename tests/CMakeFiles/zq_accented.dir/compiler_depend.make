# Empty custom commands generated dependencies file for zq_accented.
# This may be replaced when dependencies are built.
