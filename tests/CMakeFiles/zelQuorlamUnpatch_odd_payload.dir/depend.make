# Empty dependencies file for zelQuorlamUnpatch_odd_payload.
# This may be replaced when dependencies are built.
