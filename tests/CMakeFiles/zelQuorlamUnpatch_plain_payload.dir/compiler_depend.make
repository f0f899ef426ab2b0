# Empty compiler generated dependencies file for zelQuorlamUnpatch_plain_payload.
# This may be replaced when dependencies are built.
