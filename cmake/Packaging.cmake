# Installation layout and the Debian package (cpack -G DEB in the build folder).
# Included from the top-level CMakeLists.txt once the program target exists.

include(GNUInstallDirs)

set(_res ${PROJECT_SOURCE_DIR}/resources)
set(TOLVANE_APPSTREAM_ID org.tolvane.Tolvane)

install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Started by tolvane for the window; not a command of its own.
install(TARGETS tolvane-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tolvane)

# The desktop entry is named by the application id, as software centres and
# the desktop's portals look it up; the metainfo file names it as its launchable.
install(FILES ${_res}/${TOLVANE_APPSTREAM_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_res}/${TOLVANE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${_res}/icons/tolvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size 16 22 24 32 48 64 128 256)
    install(FILES ${_res}/icons/hicolor/${_size}x${_size}/apps/tolvane.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()

# The manual page and the sample units name the installed program (and the page
# the units). Their paths are known only at install time (cmake --install
# --prefix, or cpack's /usr), so these files are written then from the sources,
# which name /usr. Debian ships manual pages compressed; -n keeps the archive
# reproducible.
find_program(TOLVANE_GZIP gzip)
if(TOLVANE_GZIP)
    set(_compress TRUE)
else()
    set(_compress FALSE)
endif()
install(CODE "
    set(_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    # A folder of its own: installs and packaging may run side by side.
    string(RANDOM LENGTH 8 _tag)
    string(SHA1 _where \"\$ENV{DESTDIR}|\${_prefix}|\${_tag}\")
    string(SUBSTRING \"\${_where}\" 0 16 _tag)
    set(_dir \"${CMAKE_CURRENT_BINARY_DIR}/install-texts/\${_tag}\")
    file(MAKE_DIRECTORY \"\${_dir}\")
    foreach(_name tolvane.1 tolvane.service tolvane.socket tolvane-activated.service
            tolvane-watch.service tolvane-watch.timer)
        file(READ \"${_res}/\${_name}\" _text)
        string(REPLACE \"/usr/bin/tolvane\" \"\${_prefix}/${CMAKE_INSTALL_BINDIR}/tolvane\" _text \"\${_text}\")
        string(REPLACE \"/usr/libexec/tolvane/\" \"\${_prefix}/${CMAKE_INSTALL_LIBEXECDIR}/tolvane/\" _text \"\${_text}\")
        string(REPLACE \"/usr/share/doc/tolvane/\" \"\${_prefix}/${CMAKE_INSTALL_DOCDIR}/\" _text \"\${_text}\")
        file(WRITE \"\${_dir}/\${_name}\" \"\${_text}\")
    endforeach()
    set(_man \"\${_dir}/tolvane.1\")
    # (A plain if(TRUE) is not read as true in install scripts without policy CMP0012.)
    if(\"${_compress}\" STREQUAL \"TRUE\")
        execute_process(COMMAND \"${TOLVANE_GZIP}\" -9 -n -f \"\${_dir}/tolvane.1\"
                        RESULT_VARIABLE _failed)
        if(_failed)
            message(FATAL_ERROR \"Could not compress the manual page\")
        endif()
        set(_man \"\${_dir}/tolvane.1.gz\")
    endif()
    set(_mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(INSTALL \"\${_man}\" DESTINATION \"\${_prefix}/${CMAKE_INSTALL_MANDIR}/man1\" \${_mode})
    # Samples only: enabling a network service is the administrator's decision.
    file(INSTALL \"\${_dir}/tolvane.service\" \"\${_dir}/tolvane.socket\"
                 \"\${_dir}/tolvane-activated.service\"
         DESTINATION \"\${_prefix}/${CMAKE_INSTALL_DOCDIR}/examples\" \${_mode})
    # The watch list's checks are the user's own: user units, off until the
    # user switches them on.
    file(INSTALL \"\${_dir}/tolvane-watch.service\" \"\${_dir}/tolvane-watch.timer\"
         DESTINATION \"\${_prefix}/lib/systemd/user\" \${_mode})
    file(REMOVE_RECURSE \"\${_dir}\")
")

# The one place the package's maintainer is named: the package's control
# data, its changelog and its copyright file all take it from here.
set(TOLVANE_PACKAGE_MAINTAINER "Tolvane developers <developers@tolvane.org>"
    CACHE STRING "Maintainer named in the Debian package")
# Build folders configured before there was a real address keep none of the old placeholder.
if(TOLVANE_PACKAGE_MAINTAINER STREQUAL "Tolvane developers <tolvane@example.org>")
    set_property(CACHE TOLVANE_PACKAGE_MAINTAINER PROPERTY VALUE
                 "Tolvane developers <developers@tolvane.org>")
endif()

if(PROJECT_VERSION_PATCH STREQUAL "")
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
else()
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
endif()

# The licence in Debian's machine-readable form, and the changelog where
# Debian looks for it (the package is native: its version has no revision).
configure_file(${_res}/debian/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${_res}/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
if(TOLVANE_GZIP)
    set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
    add_custom_command(OUTPUT ${_changelog}
        COMMAND ${TOLVANE_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${_changelog}
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
        COMMENT "Compressing the changelog")
    add_custom_target(tolvane_changelog ALL DEPENDS ${_changelog})
else()
    set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
endif()
install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${_res}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tolvane)

# --- CPack -----------------------------------------------------------------
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "${TOLVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finger client and server for the Linux desktop")
# Kept in lines under 80 columns, as Debian's package tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tolvane speaks the Finger protocol (RFC 1288, TCP port 79). In one window\n"
    "it is a Finger client, which asks a host about one of its users and shows\n"
    "every byte of the reply, and a Finger server, which answers other machines\n"
    "with the plan files of a chosen directory, at most five clients at a time,\n"
    "logging each request.\n"
    "\n"
    "It also runs a query in the terminal (tolvane --query) and the server\n"
    "without a window (tolvane --serve); sample systemd units are included,\n"
    "one of which starts the server on the first query.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library dependencies come from the binary itself; the platform plugins
# that draw the window (X11's in qt6-qpa-plugins, Wayland's in qt6-wayland) and
# Qt's SQLite driver of the watch list are loaded at run time, so dpkg-shlibdeps
# cannot see them, and the fixed-pitch face the reply area falls back to is a
# font package.
find_program(TOLVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TOLVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "qt6-qpa-plugins, qt6-wayland, libqt6sql6-sqlite, fonts-dejavu-core")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6sql6 (>= 6.4), \
libqt6dbus6 (>= 6.4), libqt6core6 (>= 6.4), qt6-qpa-plugins, qt6-wayland, \
libqt6sql6-sqlite, fonts-dejavu-core, libc6, libstdc++6")
endif()
# Qt's own translations give the standard dialogs (the file and font dialogs,
# the message boxes' buttons) the user's language; the program's own texts
# are compiled in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "finger")

include(CPack)
