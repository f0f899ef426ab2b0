# Empty compiler generated dependencies file for zelQuorlamPatch_bulk_payload.
# This may be replaced when dependencies are built.
