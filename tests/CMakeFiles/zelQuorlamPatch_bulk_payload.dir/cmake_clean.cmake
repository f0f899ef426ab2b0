file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_bulk_payload.dir/zelQuorlamPatch_bulk_payload.S.o"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamPatch_bulk.packed"
  "zelQuorlamPatch_bulk_payload.seal"
  "zelQuorlamUnpatch_bulk.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_bulk_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
