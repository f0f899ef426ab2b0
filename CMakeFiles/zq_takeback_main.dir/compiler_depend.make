# Empty compiler generated dependencies file for zq_takeback_main.
# This may be replaced when dependencies are built.
