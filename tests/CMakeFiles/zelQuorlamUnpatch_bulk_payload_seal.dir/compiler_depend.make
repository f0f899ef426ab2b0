# Empty custom commands generated dependencies file for zelQuorlamUnpatch_bulk_payload_seal.
# This may be replaced when dependencies are built.
