# Empty compiler generated dependencies file for zelQuorlamUnpatch_odd.
# This may be replaced when dependencies are built.
