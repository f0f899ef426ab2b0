file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_packed_record"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamUnpatch_packed.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_packed_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
