file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_plain_payload.dir/zelQuorlamPatch_plain_payload.S.o"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_plain_payload.seal"
  "zelQuorlamUnpatch_plain.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_plain_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
