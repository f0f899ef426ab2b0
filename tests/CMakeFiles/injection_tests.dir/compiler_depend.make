# Empty compiler generated dependencies file for injection_tests.
# This may be replaced when dependencies are built.
