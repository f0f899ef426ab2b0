file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_payload_seal"
  "payload/fileset.bin"
  "payload/messages.rc"
  "payload/messages.utf16"
  "payload/standin/manifest.txt"
  "zelQuorlamUnpatch.record"
  "zelQuorlamUnpatch_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamUnpatch_payload_seal.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
