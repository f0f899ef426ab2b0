# Empty dependencies file for zelQuorlamUnpatch_target_payload.
# This may be replaced when dependencies are built.
