# Empty dependencies file for zelQuorlamPatch_target.
# This may be replaced when dependencies are built.
