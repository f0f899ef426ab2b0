# Empty dependencies file for zelQuorlamPatch_accented_payload.
# This may be replaced when dependencies are built.
