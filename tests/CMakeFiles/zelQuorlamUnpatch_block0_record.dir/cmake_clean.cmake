file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_block0_record"
  "zelQuorlamUnpatch_block0.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_block0_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
