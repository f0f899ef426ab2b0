# Empty compiler generated dependencies file for zelQuorlamUnpatch.
# This may be replaced when dependencies are built.
