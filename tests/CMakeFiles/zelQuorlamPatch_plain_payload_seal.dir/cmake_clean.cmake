file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_plain_payload_seal"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_plain_payload.seal"
  "zelQuorlamUnpatch_plain.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_plain_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
