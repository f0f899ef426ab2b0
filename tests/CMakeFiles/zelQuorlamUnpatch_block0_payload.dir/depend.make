# Empty dependencies file for zelQuorlamUnpatch_block0_payload.
# This may be replaced when dependencies are built.
