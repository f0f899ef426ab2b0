# Empty custom commands generated dependencies file for zelQuorlamPatch_stacked_compress.
# This may be replaced when dependencies are built.
