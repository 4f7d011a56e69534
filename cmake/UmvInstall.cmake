# The install (cmake --install): one folder holding the programs, the engine library, the data
# folder UMV/, the intro video, the icon and the uninstaller's manifest. The programs and the
# data set install themselves in their folders' CMakeLists files; this file adds what belongs to
# no folder and, included after every folder, writes the manifest last.

# The programs find the engine library beside them through an RPATH of $ORIGIN.
if(TARGET TessalineImplementation)
    install(TARGETS TessalineImplementation LIBRARY DESTINATION .)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/resources/Umbrivane.png DESTINATION .)

# Remove.manifest: every file the install put down, relative to the install folder, so that the
# uninstaller takes away exactly these.
install(CODE [[
    set(umv_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(umv_lines "")
    foreach(umv_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        file(RELATIVE_PATH umv_relative "${umv_root}" "${umv_file}")
        string(APPEND umv_lines "${umv_relative}\n")
    endforeach()
    file(WRITE "${umv_root}/Remove.manifest" "${umv_lines}")
    message(STATUS "Manifest: ${umv_root}/Remove.manifest")
]])
