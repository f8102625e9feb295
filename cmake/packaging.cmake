# Install rules, and the packages CPack makes from them: a zip for each Windows build, a
# Debian package for the native one, a tarball for each static Linux build, and an RPM of the
# static x86_64 and aarch64 builds.
include(GNUInstallDirs)
install(TARGETS drive-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME drive-report)
set(CPACK_PACKAGE_VENDOR "drive-report developers")
set(CPACK_PACKAGE_CONTACT "drive-report developers <drive-report@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the type of every drive letter in use")
set(CPACK_PACKAGE_DESCRIPTION
    "drive-report asks the operating system which drive letters are in use\n"
    "and prints, for each one from A to Z, the drive type that GetDriveTypeA\n"
    "returns for it, spelled as the Windows constant name. On Linux a small\n"
    "drive layer gives the letters and types a Windows user would expect for\n"
    "the same storage, from the mount table and sysfs, without touching any\n"
    "mounted filesystem.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_STRIP_FILES ON)
# Packages whose bytes follow from what they hold, on any filesystem.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_packages.cmake)

set(DRIVE_REPORT_LINUX_ARCH "" CACHE STRING
    "The architecture a static Linux build is for (x86_64, aarch64, armhf); empty for others")

if(WIN32)
  # The README and the licence as Windows text files, with CR LF line ends.
  foreach(text README.md:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" names ${text})
    list(GET names 0 from)
    list(GET names 1 to)
    file(READ ${PROJECT_SOURCE_DIR}/${from} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${to} "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${from})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${to} DESTINATION .)
  endforeach()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME drive-report-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME drive-report-${PROJECT_VERSION}-win64)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  option(DRIVE_REPORT_DEBIAN "Lay the install out as a Debian package does" OFF)
  option(DRIVE_REPORT_RPM "Lay the install out as an RPM package does" OFF)
  if(DRIVE_REPORT_DEBIAN OR DRIVE_REPORT_RPM)
    # Debian and RPM systems compress manual pages (and Debian changelogs), without a time
    # stamp in the gzip header; a package that is its own upstream calls its changelog
    # changelog.gz.
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/packed)
    add_custom_command(
      OUTPUT ${packed}/drive-report.1.gz ${packed}/changelog.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/drive-report.1 ${packed}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${packed}
      COMMAND gzip -9nf ${packed}/drive-report.1 ${packed}/changelog
      DEPENDS ${PROJECT_SOURCE_DIR}/man/drive-report.1 ${PROJECT_SOURCE_DIR}/packaging/changelog)
    add_custom_target(debian_files ALL DEPENDS ${packed}/drive-report.1.gz ${packed}/changelog.gz)
    install(FILES ${packed}/drive-report.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(DRIVE_REPORT_DEBIAN)
      install(FILES ${packed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/man/drive-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(DRIVE_REPORT_DEBIAN)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  elseif(DRIVE_REPORT_RPM)
    include(cmake/rpm.cmake)
    return()
  elseif(DRIVE_REPORT_LINUX_ARCH)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  endif()
  if(DRIVE_REPORT_LINUX_ARCH)
    # One static binary an architecture, for any distribution.
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME drive-report-${PROJECT_VERSION}-linux-${DRIVE_REPORT_LINUX_ARCH})
    include(CPack)
    return()
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the dependencies, from the binary's own needs
endif()
include(CPack)
