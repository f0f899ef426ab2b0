# Empty compiler generated dependencies file for zelQuorlamPatch_target_payload.
# This may be replaced when dependencies are built.
