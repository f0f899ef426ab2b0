# Empty compiler generated dependencies file for zelQuorlamUnpatch_truncated_payload.
# This may be replaced when dependencies are built.
