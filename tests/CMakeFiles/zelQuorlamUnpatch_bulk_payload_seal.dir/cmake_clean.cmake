file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_bulk_payload_seal"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamUnpatch_bulk.record"
  "zelQuorlamUnpatch_bulk_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_bulk_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
