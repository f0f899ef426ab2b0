# Empty custom commands generated dependencies file for zelQuorlamPatch_bulk_compress.
# This may be replaced when dependencies are built.
