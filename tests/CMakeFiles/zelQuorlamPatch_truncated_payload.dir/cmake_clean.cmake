file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_truncated_payload.dir/zelQuorlamPatch_truncated_payload.S.o"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamPatch_truncated_payload.seal"
  "zelQuorlamUnpatch_truncated.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_truncated_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
