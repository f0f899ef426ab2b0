file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_stacked_payload.dir/zelQuorlamUnpatch_stacked_payload.S.o"
  "fixtures/stacked.bin"
  "zelQuorlamUnpatch_stacked.record"
  "zelQuorlamUnpatch_stacked_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_stacked_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
