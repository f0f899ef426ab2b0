# Empty dependencies file for zelQuorlamUnpatch_bulk_payload.
# This may be replaced when dependencies are built.
