# Empty dependencies file for zelQuorlamPatch_accents.
# This may be replaced when dependencies are built.
