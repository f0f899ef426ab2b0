# Empty dependencies file for zelQuorlamPatch_plain.
# This may be replaced when dependencies are built.
