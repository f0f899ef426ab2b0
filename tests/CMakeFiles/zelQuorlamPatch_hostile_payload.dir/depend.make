# Empty dependencies file for zelQuorlamPatch_hostile_payload.
# This may be replaced when dependencies are built.
