file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_packed_payload_seal"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamUnpatch_packed.record"
  "zelQuorlamUnpatch_packed_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_packed_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
