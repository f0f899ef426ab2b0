# Empty custom commands generated dependencies file for zelQuorlamUnpatch_packed_record.
# This may be replaced when dependencies are built.
