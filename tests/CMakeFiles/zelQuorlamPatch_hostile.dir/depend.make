# Empty dependencies file for zelQuorlamPatch_hostile.
# This may be replaced when dependencies are built.
