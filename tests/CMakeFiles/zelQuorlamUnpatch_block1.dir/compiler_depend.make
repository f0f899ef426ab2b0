# Empty compiler generated dependencies file for zelQuorlamUnpatch_block1.
# This may be replaced when dependencies are built.
