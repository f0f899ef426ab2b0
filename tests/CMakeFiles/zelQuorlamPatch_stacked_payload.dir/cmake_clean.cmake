file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_stacked_payload.dir/zelQuorlamPatch_stacked_payload.S.o"
  "fixtures/stacked.bin"
  "zelQuorlamPatch_stacked.packed"
  "zelQuorlamPatch_stacked_payload.seal"
  "zelQuorlamUnpatch_stacked.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_stacked_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
