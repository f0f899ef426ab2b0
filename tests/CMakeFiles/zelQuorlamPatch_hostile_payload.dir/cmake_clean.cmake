file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_hostile_payload.dir/zelQuorlamPatch_hostile_payload.S.o"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamPatch_hostile_payload.seal"
  "zelQuorlamUnpatch_hostile.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_hostile_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
