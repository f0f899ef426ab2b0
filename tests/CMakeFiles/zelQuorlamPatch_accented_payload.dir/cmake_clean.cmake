file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_accented_payload.dir/zelQuorlamPatch_accented_payload.S.o"
  "fixtures/accented.bin"
  "zelQuorlamPatch_accented.packed"
  "zelQuorlamPatch_accented_payload.seal"
  "zelQuorlamUnpatch_accented.record"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamPatch_accented_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
