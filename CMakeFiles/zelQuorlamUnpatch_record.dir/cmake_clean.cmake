file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_record"
  "payload/fileset.bin"
  "payload/standin/manifest.txt"
  "zelQuorlamUnpatch.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_record.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
