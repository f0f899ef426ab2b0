# Empty dependencies file for zelQuorlamPatch_accents_payload.
# This may be replaced when dependencies are built.
