# The install and its uninstaller end to end: installs the build into a fresh folder, checks that
# the manifest names every file put down, then runs Remove from there and checks that the folder
# is gone and that a file beside it stays. Run as cmake -DBUILD=<build folder> -DWORK=<scratch>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/Umbrivane game")
file(WRITE "${WORK}/beside.txt" "stays")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the install failed: ${result}")
endif()
file(STRINGS "${prefix}/Remove.manifest" listed)
file(GLOB_RECURSE present RELATIVE "${prefix}" "${prefix}/*")
list(REMOVE_ITEM present Remove.manifest)
list(SORT listed)
list(SORT present)
if(NOT listed STREQUAL present)
    message(FATAL_ERROR "the manifest names ${listed}\nbut the install holds ${present}")
endif()
# The programs, and of the data set the files the launcher and the game core open first.
foreach(required Umbrivane umvcore Tarnlink Remove Umbrivane.png libTessalineImplementation.so
                 rwpwr.mpg UMV/sorvana2.png UMV/Wave/speak/keypress/intro01.wav
                 UMV/scenes/zoner14.BSP UMV/Wave/ambe_2.umv)
    if(NOT required IN_LIST listed)
        message(FATAL_ERROR "${required} is not installed")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "HOME=${WORK}/home" "XDG_DATA_HOME=${WORK}/data"
                        "XDG_CONFIG_HOME=${WORK}/home/.config" "${prefix}/Remove"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Remove failed: ${result}")
endif()
if(EXISTS "${prefix}")
    file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
    message(FATAL_ERROR "Remove left ${left}")
endif()
if(NOT EXISTS "${WORK}/beside.txt")
    message(FATAL_ERROR "Remove took a file beside the install folder")
endif()
file(REMOVE_RECURSE "${WORK}")
