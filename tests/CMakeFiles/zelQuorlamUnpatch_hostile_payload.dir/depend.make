# Empty dependencies file for zelQuorlamUnpatch_hostile_payload.
# This may be replaced when dependencies are built.
