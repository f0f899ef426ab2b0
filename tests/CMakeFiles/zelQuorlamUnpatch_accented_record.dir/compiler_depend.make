# Empty custom commands generated dependencies file for zelQuorlamUnpatch_accented_record.
# This may be replaced when dependencies are built.
