# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for zelQuorlamUnpatch_target_payload_seal.
