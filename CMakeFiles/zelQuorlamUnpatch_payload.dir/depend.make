# Empty dependencies file for zelQuorlamUnpatch_payload.
# This may be replaced when dependencies are built.
