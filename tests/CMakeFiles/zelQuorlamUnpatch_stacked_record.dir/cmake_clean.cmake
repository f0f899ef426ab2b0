file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_stacked_record"
  "fixtures/stacked.bin"
  "zelQuorlamUnpatch_stacked.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_stacked_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
