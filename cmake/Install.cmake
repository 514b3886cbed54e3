# make install / cmake --install: the program folder under <prefix>/lib/lumavid (read-only once
# installed: the program writes to the user's configuration folder then), the two programs linked
# into <prefix>/bin, the desktop entry and the icon theme files. DESTDIR is honoured.
include(GNUInstallDirs)

set(LUMAVID_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/lumavid)
set(LUMAVID_ICON_SIZES 16 22 24 32 48 64 128 256)

# The PNG icon sizes are rendered from the SVG at build time.
add_executable(iconpng ${CMAKE_SOURCE_DIR}/tools/iconpng.cpp)
target_link_libraries(iconpng PRIVATE Qt6::Gui Qt6::Svg)
set(icon_svg ${CMAKE_SOURCE_DIR}/src/app/images/icon.svg)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_args)
set(icon_files)
foreach(size ${LUMAVID_ICON_SIZES})
    list(APPEND icon_args ${size} ${icon_dir}/lumavid-${size}.png)
    list(APPEND icon_files ${icon_dir}/lumavid-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
                   COMMAND iconpng ${icon_svg} ${icon_args}
                   DEPENDS iconpng ${icon_svg}
                   COMMENT "Rendering the program icon"
                   VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${icon_files})

# Only the shipped files: the build's program folder may also hold files written by runs and tests.
install(TARGETS lumavid lumavid-cli RUNTIME DESTINATION ${LUMAVID_INSTALL_DIR})
install(FILES ${LUMAVID_PROGRAM_DIR}/Lumavid.qrv ${LUMAVID_PROGRAM_DIR}/Help.html
        DESTINATION ${LUMAVID_INSTALL_DIR})
install(FILES ${LUMAVID_PROGRAM_DIR}/Languages/En.lang DESTINATION ${LUMAVID_INSTALL_DIR}/Languages)
install(DIRECTORY DESTINATION ${LUMAVID_INSTALL_DIR}/bin/Qorvdll)
foreach(program lumavid lumavid-cli)
    install(CODE "
        set(link \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(CREATE_LINK ../${LUMAVID_INSTALL_DIR}/${program} \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${link}\")")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/lumavid.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME lumavid.svg)
foreach(size ${LUMAVID_ICON_SIZES})
    install(FILES ${icon_dir}/lumavid-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME lumavid.png)
endforeach()
