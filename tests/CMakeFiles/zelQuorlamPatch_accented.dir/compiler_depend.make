# Empty compiler generated dependencies file for zelQuorlamPatch_accented.
# This may be replaced when dependencies are built.
