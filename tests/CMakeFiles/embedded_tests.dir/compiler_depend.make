# Empty compiler generated dependencies file for embedded_tests.
# This may be replaced when dependencies are built.
