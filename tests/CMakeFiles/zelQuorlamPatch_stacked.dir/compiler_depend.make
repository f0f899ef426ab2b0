# Empty compiler generated dependencies file for zelQuorlamPatch_stacked.
# This may be replaced when dependencies are built.
