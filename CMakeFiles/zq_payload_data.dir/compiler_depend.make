# Empty custom commands generated dependencies file for zq_payload_data.
# This may be replaced when dependencies are built.
