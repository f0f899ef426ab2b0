# Empty custom commands generated dependencies file for zelQuorlamPatch_stacked_payload_seal.
# This may be replaced when dependencies are built.
