# Installation layout, which the Debian package (debian/) installs as it is.
# Included from the top-level CMakeLists.txt once the program target exists.

include(GNUInstallDirs)

set(_res ${PROJECT_SOURCE_DIR}/resources)
set(TOLVANE_APPSTREAM_ID org.tolvane.Tolvane)

install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Started by tolvane for the window; not a command of its own.
install(TARGETS tolvane-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tolvane)
install(TARGETS tolvane-watch RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tolvane)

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
# --prefix, or the package's /usr), so these files are written then from the sources,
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
                  tolvane-homes.socket tolvane-homes.service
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
                 \"\${_dir}/tolvane-homes.socket\" \"\${_dir}/tolvane-homes.service\"
         DESTINATION \"\${_prefix}/${CMAKE_INSTALL_DOCDIR}/examples\" \${_mode})
    # The watch list's checks are the user's own: user units, off until the
    # user switches them on.
    file(INSTALL \"\${_dir}/tolvane-watch.service\" \"\${_dir}/tolvane-watch.timer\"
         DESTINATION \"\${_prefix}/lib/systemd/user\" \${_mode})
    file(REMOVE_RECURSE \"\${_dir}\")
")

# Debian's files of the package, also for an install from the sources: the
# licence in Debian's machine-readable form and the changelog where Debian
# looks for them (the package is native: its version has no revision), and the
# lintian overrides. debian/rules installs them with debhelper instead.
option(TOLVANE_DEBIAN_FILES "Install debian/copyright, changelog and lintian overrides" ON)
if(TOLVANE_DEBIAN_FILES)
    install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
    if(TOLVANE_GZIP)
        set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
        add_custom_command(OUTPUT ${_changelog}
            COMMAND ${TOLVANE_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/debian/changelog > ${_changelog}
            DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
            COMMENT "Compressing the changelog")
        add_custom_target(tolvane_changelog ALL DEPENDS ${_changelog})
    else()
        set(_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
    endif()
    install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/debian/tolvane.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tolvane)
endif()
