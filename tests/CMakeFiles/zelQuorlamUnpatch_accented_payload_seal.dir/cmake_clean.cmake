file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_accented_payload_seal"
  "fixtures/accented.bin"
  "zelQuorlamUnpatch_accented.record"
  "zelQuorlamUnpatch_accented_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_accented_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
