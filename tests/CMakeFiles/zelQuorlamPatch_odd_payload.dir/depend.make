# Empty dependencies file for zelQuorlamPatch_odd_payload.
# This may be replaced when dependencies are built.
