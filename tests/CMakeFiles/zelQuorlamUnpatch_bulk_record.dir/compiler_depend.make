# Empty custom commands generated dependencies file for zelQuorlamUnpatch_bulk_record.
# This may be replaced when dependencies are built.
