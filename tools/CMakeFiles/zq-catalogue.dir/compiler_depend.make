# Empty compiler generated dependencies file for zq-catalogue.
# This may be replaced when dependencies are built.
