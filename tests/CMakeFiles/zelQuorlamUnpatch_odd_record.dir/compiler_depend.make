# Empty custom commands generated dependencies file for zelQuorlamUnpatch_odd_record.
# This may be replaced when dependencies are built.
