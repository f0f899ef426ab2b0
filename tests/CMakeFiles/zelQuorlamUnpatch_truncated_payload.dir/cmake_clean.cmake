file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_truncated_payload.dir/zelQuorlamUnpatch_truncated_payload.S.o"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamUnpatch_truncated.record"
  "zelQuorlamUnpatch_truncated_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_truncated_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
