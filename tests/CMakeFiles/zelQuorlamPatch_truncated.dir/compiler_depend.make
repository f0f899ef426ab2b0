# Empty compiler generated dependencies file for zelQuorlamPatch_truncated.
# This may be replaced when dependencies are built.
