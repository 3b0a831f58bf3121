# What `make install` puts where (GNUInstallDirs, under any prefix and
# DESTDIR), and the Debian package `make deb` makes of the same files
# through CPack. tests/install/expected-files.txt lists the result; the
# install test and CI compare with it.
set(packaging_src ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
# A role, under the reserved .invalid domain: no person's and no real address.
set(QUELVAN_MAINTAINER "Quelvan developers <developers@quelvan.invalid>")
find_program(GZIP_PROGRAM gzip REQUIRED)

# Manual pages and the changelog, compressed as Debian wants them: gzip -9n
# keeps no name or time in the file, so a rebuild gives the same bytes.
function(quelvan_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_PROGRAM} -9n -c ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${output}")
endfunction()

configure_file(${packaging_src}/quelvan.metainfo.xml.in ${packaging_out}/quelvan.metainfo.xml @ONLY)
configure_file(${packaging_src}/changelog.in ${packaging_out}/changelog @ONLY)
quelvan_gzip(${packaging_out}/changelog ${packaging_out}/changelog.gz)
set(packaging_built ${packaging_out}/changelog.gz)
foreach(page quelvan quelvan-run quelvan-tiles quelvan-pack)
    configure_file(${packaging_src}/man/${page}.6.in ${packaging_out}/${page}.6 @ONLY)
    quelvan_gzip(${packaging_out}/${page}.6 ${packaging_out}/${page}.6.gz)
    list(APPEND packaging_built ${packaging_out}/${page}.6.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${packaging_built})

# The programs. bin/, not games/: see README's "Installing".
install(TARGETS quelvan-run RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/${QUELVAN_DEMO_ARCHIVE_NAME} DESTINATION ${QUELVAN_DATA_INSTALL_DIR})
install(FILES ${packaging_out}/quelvan-run.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_src}/completion/quelvan-run DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The kit for the board's programmers: its two tools beside the programs,
# the header, start-up code, make rules and template as sdk/ holds them.
install(TARGETS quelvan-tiles quelvan-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_out}/quelvan-tiles.6.gz ${packaging_out}/quelvan-pack.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sdk/ DESTINATION ${QUELVAN_DATA_INSTALL_DIR}/sdk
        PATTERN new-program PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                        WORLD_READ WORLD_EXECUTE)

# The window program and what puts it in the desktop's menu.
if(QUELVAN_GUI)
    install(TARGETS quelvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${packaging_out}/quelvan.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${packaging_src}/completion/quelvan DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${packaging_src}/quelvan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging_out}/quelvan.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${packaging_src}/icons/quelvan.svg DESTINATION ${icons}/scalable/apps)
    file(READ ${packaging_src}/icons/sizes icon_sizes)
    string(REGEX MATCHALL "[0-9]+" icon_sizes "${icon_sizes}")
    foreach(size ${icon_sizes})
        install(FILES ${packaging_src}/icons/quelvan-${size}.png
                DESTINATION ${icons}/${size}x${size}/apps RENAME quelvan.png)
    endforeach()
endif()

# The libretro core, once it exists: the core into the folder Debian's
# RetroArch loads cores from, its info file where RetroArch reads them.
#   install(TARGETS quelvan_libretro LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/libretro)
#   install(FILES <its quelvan_libretro.info> DESTINATION ${CMAKE_INSTALL_DATADIR}/libretro/info)
# (and both lines in tests/install/expected-files.txt).

# The documents, with docs/ kept beside README so that its links still work.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${packaging_src}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# `make deb`: the same files under /usr, with the dependencies dpkg-shlibdeps
# finds in the programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of a vertical-screen Z80 arcade board")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUELVAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The kit's projects build with SDCC and make; the emulator needs neither.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sdcc, make")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary first itself.
set(CPACK_PACKAGE_DESCRIPTION "Quelvan emulates one vertical-screen arcade board: a Z80 at 7.6 MHz,
banked ROM, work RAM, three tile layers, a 1024-colour palette and a page
of I/O registers. It shows the upright picture in a window at whole
multiples of its size, reads the keyboard and a game controller, and has
fast-forward, rewind, save states, screenshots and a console monitor with
a Z80 disassembler.
.
A demo ROM set of the project's own making comes with it, so it runs at
once; quelvan-run plays a set without a window. A kit for writing programs
for the board in C with SDCC comes too: a header, start-up code, make
rules, a project template, quelvan-tiles (PNG pictures to tiles) and
quelvan-pack (a program and its data to a ROM set).")
include(CPack)
