# Empty custom commands generated dependencies file for zelQuorlamPatch_accented_compress.
# This may be replaced when dependencies are built.
