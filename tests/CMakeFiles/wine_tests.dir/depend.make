# Empty dependencies file for wine_tests.
# This may be replaced when dependencies are built.
