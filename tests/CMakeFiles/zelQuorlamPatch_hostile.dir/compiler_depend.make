# Empty compiler generated dependencies file for zelQuorlamPatch_hostile.
# This may be replaced when dependencies are built.
