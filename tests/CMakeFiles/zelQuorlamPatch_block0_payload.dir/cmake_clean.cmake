file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_block0_payload.dir/zelQuorlamPatch_block0_payload.S.o"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamPatch_block0.packed"
  "zelQuorlamPatch_block0_payload.seal"
  "zelQuorlamUnpatch_block0.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_block0_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
