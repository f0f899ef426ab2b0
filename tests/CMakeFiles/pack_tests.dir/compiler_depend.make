# Empty compiler generated dependencies file for pack_tests.
# This may be replaced when dependencies are built.
