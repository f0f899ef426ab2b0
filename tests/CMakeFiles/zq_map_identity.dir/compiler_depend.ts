# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for zq_map_identity.
