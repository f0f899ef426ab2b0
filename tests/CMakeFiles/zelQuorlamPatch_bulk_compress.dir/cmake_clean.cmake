file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_bulk_compress"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamPatch_bulk.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_bulk_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
