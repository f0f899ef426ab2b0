file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_bulk_payload_seal"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamPatch_bulk.packed"
  "zelQuorlamPatch_bulk_payload.seal"
  "zelQuorlamUnpatch_bulk.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_bulk_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
