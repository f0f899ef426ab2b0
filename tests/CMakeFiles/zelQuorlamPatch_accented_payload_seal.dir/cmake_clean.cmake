file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_accented_payload_seal"
  "fixtures/accented.bin"
  "zelQuorlamPatch_accented.packed"
  "zelQuorlamPatch_accented_payload.seal"
  "zelQuorlamUnpatch_accented.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_accented_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
