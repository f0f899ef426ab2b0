# Empty compiler generated dependencies file for zelQuorlamPatch_odd.
# This may be replaced when dependencies are built.
