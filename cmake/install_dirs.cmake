# Where `make install` and the Debian package put things, settled before the
# sources are configured: the programs look for the installed demo set
# relative to their own folder, so an installed tree works under any prefix
# (and under DESTDIR, which the install test runs from).
#
# bin/, not games/: Quelvan is an emulator that comes with a headless
# runner and a console monitor, tools as much as a game (see README).
include(GNUInstallDirs)

set(QUELVAN_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/quelvan)
set(QUELVAN_DEMO_ARCHIVE_NAME demo-roms.zip)
file(RELATIVE_PATH QUELVAN_DEMO_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/quelvan/${QUELVAN_DEMO_ARCHIVE_NAME})
