# Empty dependencies file for zelQuorlamUnpatch_block1_payload.
# This may be replaced when dependencies are built.
