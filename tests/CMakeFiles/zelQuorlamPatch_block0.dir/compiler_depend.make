# Empty compiler generated dependencies file for zelQuorlamPatch_block0.
# This may be replaced when dependencies are built.
