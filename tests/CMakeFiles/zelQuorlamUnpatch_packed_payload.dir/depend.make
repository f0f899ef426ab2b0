# Empty dependencies file for zelQuorlamUnpatch_packed_payload.
# This may be replaced when dependencies are built.
