file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_plain_payload_seal"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamUnpatch_plain.record"
  "zelQuorlamUnpatch_plain_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_plain_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
