# Empty compiler generated dependencies file for zelQuorlamPatch.
# This may be replaced when dependencies are built.
