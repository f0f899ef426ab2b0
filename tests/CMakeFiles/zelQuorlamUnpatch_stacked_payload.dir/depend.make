# Empty dependencies file for zelQuorlamUnpatch_stacked_payload.
# This may be replaced when dependencies are built.
