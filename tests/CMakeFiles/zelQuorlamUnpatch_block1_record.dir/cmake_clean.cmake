file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_block1_record"
  "zelQuorlamUnpatch_block1.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_block1_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
