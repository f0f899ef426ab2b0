# Empty compiler generated dependencies file for fs_tests.
# This may be replaced when dependencies are built.
