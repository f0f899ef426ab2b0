# Empty dependencies file for zelQuorlamPatch_plain_payload.
# This may be replaced when dependencies are built.
