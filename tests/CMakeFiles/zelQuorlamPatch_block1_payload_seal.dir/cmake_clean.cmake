file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_block1_payload_seal"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamPatch_block1.packed"
  "zelQuorlamPatch_block1_payload.seal"
  "zelQuorlamUnpatch_block1.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_block1_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
