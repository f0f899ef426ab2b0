file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_packed_payload_seal"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_packed.packed"
  "zelQuorlamPatch_packed_payload.seal"
  "zelQuorlamUnpatch_packed.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_packed_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
