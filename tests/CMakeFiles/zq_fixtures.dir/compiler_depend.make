# Empty custom commands generated dependencies file for zq_fixtures.
# This may be replaced when dependencies are built.
