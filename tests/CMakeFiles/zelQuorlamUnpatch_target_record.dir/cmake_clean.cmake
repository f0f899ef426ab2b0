file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_target_record"
  "zelQuorlamUnpatch_target.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_target_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
