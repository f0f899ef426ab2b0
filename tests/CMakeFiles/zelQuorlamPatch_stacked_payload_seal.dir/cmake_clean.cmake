file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_stacked_payload_seal"
  "fixtures/stacked.bin"
  "zelQuorlamPatch_stacked.packed"
  "zelQuorlamPatch_stacked_payload.seal"
  "zelQuorlamUnpatch_stacked.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_stacked_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
