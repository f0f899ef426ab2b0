file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_stacked_payload_seal"
  "fixtures/stacked.bin"
  "zelQuorlamUnpatch_stacked.record"
  "zelQuorlamUnpatch_stacked_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_stacked_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
