# Empty custom commands generated dependencies file for zelQuorlamPatch_compress.
# This may be replaced when dependencies are built.
