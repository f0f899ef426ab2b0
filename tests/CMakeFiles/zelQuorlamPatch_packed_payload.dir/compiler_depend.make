# Empty compiler generated dependencies file for zelQuorlamPatch_packed_payload.
# This may be replaced when dependencies are built.
