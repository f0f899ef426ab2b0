file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_accented_record"
  "fixtures/accented.bin"
  "zelQuorlamUnpatch_accented.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_accented_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
