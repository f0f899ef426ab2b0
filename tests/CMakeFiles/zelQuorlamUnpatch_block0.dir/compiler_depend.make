# Empty compiler generated dependencies file for zelQuorlamUnpatch_block0.
# This may be replaced when dependencies are built.
