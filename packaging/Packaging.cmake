# The desktop integration (menu entry, icons in the hicolor theme) and the Debian package.
# The program, the sound library and the samples install themselves; this adds the rest.

set(SOLVARET_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# The application's id, in reverse DNS under the project's own domain: the desktop entry and
# the AppStream metadata are named by it.
set(SOLVARET_APP_ID org.example.solvaret)
install(FILES ${SOLVARET_PACKAGING_DIR}/${SOLVARET_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SOLVARET_PACKAGING_DIR}/${SOLVARET_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the Debian changelog, compressed as Debian wants them (gzip -9, no name
# or time stamp); the copyright file and lintian's overrides as they are.
set(packaging_gz)
foreach(pair "solvaret.1;solvaret.1.gz" "changelog;changelog.gz")
    list(GET pair 0 source)
    list(GET pair 1 gz)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND gzip -9nc ${SOLVARET_PACKAGING_DIR}/${source} > ${CMAKE_BINARY_DIR}/packaging/${gz}
        DEPENDS ${SOLVARET_PACKAGING_DIR}/${source}
        COMMENT "Compressing ${source}")
    list(APPEND packaging_gz ${CMAKE_BINARY_DIR}/packaging/${gz})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${packaging_gz})
install(FILES ${CMAKE_BINARY_DIR}/packaging/solvaret.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${SOLVARET_PACKAGING_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/solvaret)
install(FILES ${SOLVARET_PACKAGING_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME solvaret)

# The screenshot of the AppStream metadata: the real window, made by the program itself in a
# private desktop (Xvfb, openbox) at build time.
if(TARGET solvaret)
    set(SOLVARET_SCREENSHOT ${CMAKE_BINARY_DIR}/screenshots/solvaret.png)
    add_custom_command(OUTPUT ${SOLVARET_SCREENSHOT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/screenshots
        COMMAND $<TARGET_FILE:solvaret_run_in_desktop> sh ${SOLVARET_PACKAGING_DIR}/screenshot.sh
                $<TARGET_FILE:solvaret> ${SOLVARET_SCREENSHOT}
        DEPENDS solvaret samples solvaret_run_in_desktop ${SOLVARET_PACKAGING_DIR}/screenshot.sh
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Taking the screenshot of the window"
        VERBATIM)
    add_custom_target(screenshot ALL DEPENDS ${SOLVARET_SCREENSHOT})
    install(FILES ${SOLVARET_SCREENSHOT} DESTINATION ${CMAKE_INSTALL_DATADIR}/solvaret/screenshots)
endif()

# Icons: the SVG as it is, and PNGs drawn from it at build time in the usual theme sizes.
set(SOLVARET_ICON_SVG ${SOLVARET_PACKAGING_DIR}/solvaret.svg)
set(SOLVARET_ICON_SIZES 16 32 48 64 128 256)
install(FILES ${SOLVARET_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

find_program(SOLVARET_CONVERT NAMES convert DOC "ImageMagick's convert, for the icon's PNG sizes")
if(SOLVARET_CONVERT)
    set(icon_pngs)
    foreach(size IN LISTS SOLVARET_ICON_SIZES)
        set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/solvaret.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${SOLVARET_CONVERT} -background none -density 384 ${SOLVARET_ICON_SVG}
                    -resize ${size}x${size} -strip PNG32:${png}
            DEPENDS ${SOLVARET_ICON_SVG}
            COMMENT "Drawing the ${size}x${size} icon"
            VERBATIM)
        list(APPEND icon_pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(icons ALL DEPENDS ${icon_pngs})
else()
    message(WARNING "ImageMagick's convert not found: only the scalable icon is installed")
endif()

# Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solvaret)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Solvaret developers")
set(CPACK_PACKAGE_CONTACT "Solvaret developers <dev@solvaret.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "note reading drill for the grand staff")
# Lines of at most 80 characters, as lintian wants them.
set(CPACK_PACKAGE_DESCRIPTION "Solvaret shows one note at a time on the grand staff in a small window\n\
that stays above the others, then plays it and prints its name (octave,\n\
letter and Japanese solfege). Sound, names, interval, upper-staff mode and\n\
the pause before the answer are set in an Options dialog. The user\n\
interface is Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Solvaret developers <dev@solvaret.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from dpkg-shlibdeps; what is loaded at run time and not linked is named here:
# the SoundFont, the Japanese font, the music font of the record window's clefs, and Qt's X11
# platform plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fluid-soundfont-gm, fonts-ipafont-gothic, fonts-noto-core, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-translations-l10n")
# Qt's Wayland platform, for a session with no X11 at all.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
