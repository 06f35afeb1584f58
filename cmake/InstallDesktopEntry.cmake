# Included by `cmake --install` (packaging/CMakeLists.txt) with TEMPLATE, APPDIR (relative to
# the prefix) and DATADIR set. Writes the menu entry for the prefix being installed into, so
# that it starts the copy installed there, whatever prefix the build was configured for.
set(executable "${CMAKE_INSTALL_PREFIX}/${APPDIR}/Stallkeeper")
# Exec= takes a quoted path; inside the quotes these four characters need a backslash.
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" SK_INSTALLED_EXECUTABLE "${executable}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications/stallkeeper.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
