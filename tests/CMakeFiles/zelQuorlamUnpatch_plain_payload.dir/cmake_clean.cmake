file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_plain_payload.dir/zelQuorlamUnpatch_plain_payload.S.o"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamUnpatch_plain.record"
  "zelQuorlamUnpatch_plain_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_plain_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
