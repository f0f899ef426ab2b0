# Empty compiler generated dependencies file for accents_tests.
# This may be replaced when dependencies are built.
