file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_truncated_record"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
  "zelQuorlamUnpatch_truncated.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_truncated_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
