# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/tests/unit_tests[1]_include.cmake")
include("/work/main/tests/contract_tests[1]_include.cmake")
include("/work/main/tests/contract_fake_tests[1]_include.cmake")
include("/work/main/tests/embedded_tests[1]_include.cmake")
include("/work/main/tests/pack_tests[1]_include.cmake")
include("/work/main/tests/catalogue_tool_tests[1]_include.cmake")
include("/work/main/tests/e2e_tests[1]_include.cmake")
include("/work/main/tests/fault_tests[1]_include.cmake")
include("/work/main/tests/seal_tests[1]_include.cmake")
include("/work/main/tests/flush_order_tests[1]_include.cmake")
include("/work/main/tests/injection_tests[1]_include.cmake")
include("/work/main/tests/accents_tests[1]_include.cmake")
include("/work/main/tests/fs_tests[1]_include.cmake")
include("/work/main/tests/contract_disks_tests[1]_include.cmake")
include("/work/main/tests/wine_tests[1]_include.cmake")
include("/work/main/tests/maker_tests[1]_include.cmake")
add_test(zelQuorlamPatch.NeedsNothingTheSystemLacks "/usr/bin/cmake" "-DPROGRAM=/work/main/staging/zelQuorlamPatch" "-DCHECK=alone" "-DTOOL=/usr/bin/readelf" "-P" "/work/main/cmake/CheckProgram.cmake")
set_tests_properties(zelQuorlamPatch.NeedsNothingTheSystemLacks PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;198;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test(zelQuorlamPatch.SmallWithoutItsPayloads "/usr/bin/cmake" "-DPROGRAM=/work/main/staging/zelQuorlamPatch" "-DCHECK=size" "-DLIMIT=139264" "-DPAYLOADS=/work/main/payload/correction.txt;/work/main/zelQuorlamPatch.packed" "-DSTRIP=/usr/bin/strip" "-P" "/work/main/cmake/CheckProgram.cmake")
set_tests_properties(zelQuorlamPatch.SmallWithoutItsPayloads PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;204;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test(zelQuorlamUnpatch.NeedsNothingTheSystemLacks "/usr/bin/cmake" "-DPROGRAM=/work/main/staging/zelQuorlamUnpatch" "-DCHECK=alone" "-DTOOL=/usr/bin/readelf" "-P" "/work/main/cmake/CheckProgram.cmake")
set_tests_properties(zelQuorlamUnpatch.NeedsNothingTheSystemLacks PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;198;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test(zelQuorlamUnpatch.SmallWithoutItsPayloads "/usr/bin/cmake" "-DPROGRAM=/work/main/staging/zelQuorlamUnpatch" "-DCHECK=size" "-DLIMIT=69632" "-DPAYLOADS=/work/main/payload/correction.txt;/work/main/zelQuorlamUnpatch.record" "-DSTRIP=/usr/bin/strip" "-P" "/work/main/cmake/CheckProgram.cmake")
set_tests_properties(zelQuorlamUnpatch.SmallWithoutItsPayloads PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;204;add_test;/work/main/tests/CMakeLists.txt;0;")
