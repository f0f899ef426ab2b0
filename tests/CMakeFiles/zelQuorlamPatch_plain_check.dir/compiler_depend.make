# Empty custom commands generated dependencies file for zelQuorlamPatch_plain_check.
# This may be replaced when dependencies are built.
