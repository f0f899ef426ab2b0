file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_packed_payload.dir/zelQuorlamPatch_packed_payload.S.o"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_packed.packed"
  "zelQuorlamPatch_packed_payload.seal"
  "zelQuorlamUnpatch_packed.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_packed_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
