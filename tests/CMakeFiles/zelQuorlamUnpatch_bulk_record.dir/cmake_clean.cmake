file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_bulk_record"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamUnpatch_bulk.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_bulk_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
