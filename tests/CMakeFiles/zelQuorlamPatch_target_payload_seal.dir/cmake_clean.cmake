file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_target_payload_seal"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/map_identity.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamPatch_target.packed"
  "zelQuorlamPatch_target_payload.seal"
  "zelQuorlamUnpatch_target.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_target_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
