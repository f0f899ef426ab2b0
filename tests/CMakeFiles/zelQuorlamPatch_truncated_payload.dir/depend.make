# Empty dependencies file for zelQuorlamPatch_truncated_payload.
# This may be replaced when dependencies are built.
