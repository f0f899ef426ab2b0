# Empty compiler generated dependencies file for zelQuorlamPatch_block1.
# This may be replaced when dependencies are built.
