file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_odd_payload.dir/zelQuorlamUnpatch_odd_payload.S.o"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamUnpatch_odd.record"
  "zelQuorlamUnpatch_odd_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_odd_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
