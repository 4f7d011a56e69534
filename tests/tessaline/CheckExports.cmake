# Fails unless the shared library LIBRARY defines exactly the four exports of the engine library
# in its dynamic symbol table.
execute_process(COMMAND nm -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${table}")
set(found "")
foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected CreateTessaline IRC_SetParameters ORV_GetHRTFDir ORV_SetHRTFDir)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports [${found}], expected [${expected}]")
endif()
