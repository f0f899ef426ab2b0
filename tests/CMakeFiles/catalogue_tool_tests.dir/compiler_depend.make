# Empty compiler generated dependencies file for catalogue_tool_tests.
# This may be replaced when dependencies are built.
