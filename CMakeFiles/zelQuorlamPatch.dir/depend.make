# Empty dependencies file for zelQuorlamPatch.
# This may be replaced when dependencies are built.
