file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_packed_payload.dir/zelQuorlamUnpatch_packed_payload.S.o"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamUnpatch_packed.record"
  "zelQuorlamUnpatch_packed_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_packed_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
