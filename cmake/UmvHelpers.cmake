# Helpers shared by the folder CMakeLists files.

# umv_add_subfolders([EXCEPT name ...]): adds every direct subfolder of the current folder that
# has a CMakeLists.txt, in name order, but those named after EXCEPT. Used by platform/, tests/,
# bench/ and fuzz/, whose subfolders mirror the source folders.
function(umv_add_subfolders)
    cmake_parse_arguments(S "" "" "EXCEPT" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(NOT child IN_LIST S_EXCEPT AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# umv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds] [SERIAL]):
# a GoogleTest executable registered with CTest, one CTest entry per test case. SERIAL runs its
# cases while no other test runs (for tests that time what they hear or see in real time).
function(umv_add_test)
    cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                            umv_options)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                               ${CMAKE_BINARY_DIR}/tests)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    include(GoogleTest)
    set(properties TIMEOUT ${T_TIMEOUT})
    if(T_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                         PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
    # The discovery's properties are a flat list of names and values, in which a list of several
    # labels would fall apart into names. So the labels are set by a script that CTest reads
    # after the discovered tests, on the list of test names that they leave in <name>_TESTS.
    if(T_LABELS)
        set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
        file(WRITE ${labels_script}
             "if(${T_NAME}_TESTS)\n"
             "    set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
    endif()
endfunction()

# umv_add_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark program in build/bench.
function(umv_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark umv_options)
    set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                               ${CMAKE_BINARY_DIR}/bench)
endfunction()

# umv_add_fuzzer(NAME name SOURCES ... LIBS ...): a libFuzzer target in build/fuzz.
function(umv_add_fuzzer)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} umv_options)
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                               ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
