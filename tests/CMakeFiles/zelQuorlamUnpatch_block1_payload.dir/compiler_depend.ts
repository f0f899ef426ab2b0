# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for zelQuorlamUnpatch_block1_payload.
