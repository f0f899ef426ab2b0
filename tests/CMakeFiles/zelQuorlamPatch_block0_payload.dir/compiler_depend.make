# Empty compiler generated dependencies file for zelQuorlamPatch_block0_payload.
# This may be replaced when dependencies are built.
