# Empty custom commands generated dependencies file for zelQuorlamPatch_packed_compress.
# This may be replaced when dependencies are built.
