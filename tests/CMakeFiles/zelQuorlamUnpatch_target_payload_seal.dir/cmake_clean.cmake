file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_target_payload_seal"
  "zelQuorlamUnpatch_target.record"
  "zelQuorlamUnpatch_target_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_target_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
