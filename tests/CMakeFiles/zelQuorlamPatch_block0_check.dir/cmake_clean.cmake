file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_block0_check"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamPatch_block0.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_block0_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
