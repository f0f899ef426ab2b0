file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_target_payload.dir/zelQuorlamUnpatch_target_payload.S.o"
  "zelQuorlamUnpatch_target.record"
  "zelQuorlamUnpatch_target_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_target_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
