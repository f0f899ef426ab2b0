file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_bulk_payload.dir/zelQuorlamUnpatch_bulk_payload.S.o"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
  "zelQuorlamUnpatch_bulk.record"
  "zelQuorlamUnpatch_bulk_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_bulk_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
