# Empty dependencies file for zelQuorlamUnpatch_accented_payload.
# This may be replaced when dependencies are built.
