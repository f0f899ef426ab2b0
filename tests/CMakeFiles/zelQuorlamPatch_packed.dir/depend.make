# Empty dependencies file for zelQuorlamPatch_packed.
# This may be replaced when dependencies are built.
