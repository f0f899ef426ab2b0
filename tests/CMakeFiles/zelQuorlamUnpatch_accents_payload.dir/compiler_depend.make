# Empty compiler generated dependencies file for zelQuorlamUnpatch_accents_payload.
# This may be replaced when dependencies are built.
