# Empty custom commands generated dependencies file for zelQuorlamPatch_packed_check.
# This may be replaced when dependencies are built.
