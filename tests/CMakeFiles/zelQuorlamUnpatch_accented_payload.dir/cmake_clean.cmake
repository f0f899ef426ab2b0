file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamUnpatch_accented_payload.dir/zelQuorlamUnpatch_accented_payload.S.o"
  "fixtures/accented.bin"
  "zelQuorlamUnpatch_accented.record"
  "zelQuorlamUnpatch_accented_payload.seal"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM)
  include(CMakeFiles/zelQuorlamUnpatch_accented_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
