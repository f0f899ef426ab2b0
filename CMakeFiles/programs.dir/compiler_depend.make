# Empty custom commands generated dependencies file for programs.
# This may be replaced when dependencies are built.
