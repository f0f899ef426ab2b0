# Empty custom commands generated dependencies file for zelQuorlamUnpatch_block1_record.
# This may be replaced when dependencies are built.
