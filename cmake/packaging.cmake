# Install rules, and the packages CPack makes from them: a zip for each Windows build, three
# Debian packages for the native one (the program, the shared library, and what programs that
# use the library build with), a tarball for each static Linux build, and three RPMs of the
# static x86_64 and aarch64 builds, split as the Debian packages are. Each file is installed as
# part of one component, which is the Debian package and the RPM it goes into: program
# (drive-report), library (libdrive-report1, drive-report-libs) or development
# (libdrive-report-dev, drive-report-devel; with the library's install rules in
# cmake/library.cmake); the Windows zips hold the program's component, and their developer
# zips the library's and the development files; the tarballs every component.
include(GNUInstallDirs)
install(TARGETS drive-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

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
# What the library's packages say of it, before each says what it holds.
set(DRIVE_REPORT_LIBRARY_DESCRIPTION
    "libdrive-report gives a program the drives that a user of the machine sees:\n"
    "for each drive its letter, its Windows drive type, its mount point, its\n"
    "source and its filesystem type, from the mount table and sysfs, without\n"
    "touching any mounted filesystem. It also answers for one letter, as\n"
    "GetDriveTypeA does.\n")
list(JOIN DRIVE_REPORT_LIBRARY_DESCRIPTION "" DRIVE_REPORT_LIBRARY_DESCRIPTION)
set(CPACK_STRIP_FILES ON)
# Packages whose bytes follow from what they hold, on any filesystem.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_packages.cmake)

set(DRIVE_REPORT_LINUX_ARCH "" CACHE STRING
    "The architecture a static Linux build is for (x86_64, aarch64, armhf); empty for others")

if(WIN32)
  # windows_text(FROM TO COMPONENT): the repository's text file FROM as a Windows text file TO,
  # with CR LF line ends, at the top of the component's zip.
  function(windows_text from to component)
    file(READ ${PROJECT_SOURCE_DIR}/${from} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${component}/${to} "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${from})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${component}/${to} DESTINATION .
            COMPONENT ${component})
  endfunction()
  # The README and the licence in each zip: the program's, with the exe; the developer's, with
  # the DLL (component library), its import library and the header (development).
  foreach(component program development)
    windows_text(README.md README.txt ${component})
    windows_text(LICENSE LICENSE.txt ${component})
  endforeach()
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL program library development)
  set(CPACK_COMPONENT_LIBRARY_GROUP dev)
  set(CPACK_COMPONENT_DEVELOPMENT_GROUP dev)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(zip_name drive-report-${PROJECT_VERSION}-win32)
  else()
    set(zip_name drive-report-${PROJECT_VERSION}-win64)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${zip_name})
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME ${zip_name})
  set(CPACK_ARCHIVE_DEV_FILE_NAME ${zip_name}-dev)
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
    install(FILES ${packed}/drive-report.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT program)
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/man/drive-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT program)
  endif()
  if(DRIVE_REPORT_DEBIAN)
    # Each Debian package has its own folder of documentation, with the copyright file and the
    # changelog.
    foreach(package drive-report:program libdrive-report1:library libdrive-report-dev:development)
      string(REPLACE ":" ";" names ${package})
      list(GET names 0 name)
      list(GET names 1 component)
      install(FILES ${packed}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
              DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${component})
    endforeach()
  elseif(DRIVE_REPORT_RPM)
    include(cmake/rpm.cmake)
    return()
  elseif(DRIVE_REPORT_LINUX_ARCH)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
            COMPONENT program)
  endif()
  if(DRIVE_REPORT_LINUX_ARCH)
    # One static program an architecture, for any distribution, with the library for programs
    # of that architecture to build with. A tarball is unpacked anywhere, so its pkg-config
    # file finds the library from its own place, as its CMake package does (and the folder
    # CPack staged the tarball in is named nowhere).
    install(CODE [[
      set(pc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/pkgconfig/drive-report.pc")
      file(READ "${pc}" text)
      string(REGEX REPLACE "^prefix=[^
]*" "prefix=\${pcfiledir}/../.." text "${text}")
      file(WRITE "${pc}" "${text}")
    ]] COMPONENT development)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME drive-report-${PROJECT_VERSION}-linux-${DRIVE_REPORT_LINUX_ARCH})
  else()
    include(cmake/debian.cmake)
  endif()
endif()
include(CPack)
