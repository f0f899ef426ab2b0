file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_hostile_payload.dir/zelQuorlamUnpatch_hostile_payload.S.o"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamUnpatch_hostile.record"
  "zelQuorlamUnpatch_hostile_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_hostile_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
