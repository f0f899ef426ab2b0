file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_plain_record"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamUnpatch_plain.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_plain_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
