file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_bulk_check"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamPatch_bulk.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_bulk_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
