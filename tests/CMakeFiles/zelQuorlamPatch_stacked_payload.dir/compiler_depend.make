# Empty compiler generated dependencies file for zelQuorlamPatch_stacked_payload.
# This may be replaced when dependencies are built.
