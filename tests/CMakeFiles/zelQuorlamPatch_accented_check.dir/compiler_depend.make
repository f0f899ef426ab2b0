# Empty custom commands generated dependencies file for zelQuorlamPatch_accented_check.
# This may be replaced when dependencies are built.
