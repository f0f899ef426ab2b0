file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_payload.dir/zelQuorlamPatch_payload.S.o"
  "payload/fileset.bin"
  "payload/messages.rc"
  "payload/messages.utf16"
  "payload/standin/manifest.txt"
  "zelQuorlamPatch.packed"
  "zelQuorlamPatch_payload.seal"
  "zelQuorlamUnpatch.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
