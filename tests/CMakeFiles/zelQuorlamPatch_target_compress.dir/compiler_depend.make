# Empty custom commands generated dependencies file for zelQuorlamPatch_target_compress.
# This may be replaced when dependencies are built.
