# Empty custom commands generated dependencies file for zq_map_identity.
# This may be replaced when dependencies are built.
