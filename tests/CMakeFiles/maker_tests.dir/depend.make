# Empty dependencies file for maker_tests.
# This may be replaced when dependencies are built.
