# Empty custom commands generated dependencies file for zelQuorlamPatch_block1_check.
# This may be replaced when dependencies are built.
