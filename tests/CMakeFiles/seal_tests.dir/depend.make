# Empty dependencies file for seal_tests.
# This may be replaced when dependencies are built.
