# Empty custom commands generated dependencies file for zq_bulk.
# This may be replaced when dependencies are built.
