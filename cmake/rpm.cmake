# The RPM of a static Linux build: the program, its manual page, the README as documentation
# and the licence, with the library as the tarballs carry it (the shared library, the static
# archive, the header, the pkg-config file, the CMake package and the manual page
# drive_report(3)) in /usr/lib64 and /usr/include, for any RPM distribution. One package for
# all, as the tarball is: a distribution that packages the library itself splits it as its own
# policy says. The same bytes from one commit on any day: rpmbuild takes its build time from
# SOURCE_DATE_EPOCH, clamps the files' times to it, and names no build host.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME} COMPONENT program)

set(CPACK_GENERATOR RPM)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${DRIVE_REPORT_LINUX_ARCH})
# The package provides the shared library, by its SONAME and version, for the programs built
# with it; it requires nothing, so that the static program installs on any RPM system. The
# shared library itself needs the C library (glibc 2.33 or later), which every RPM system has,
# though an older one cannot load it (docs/packaging.md).
set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
set(CPACK_RPM_PACKAGE_AUTOPROV ON)
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_PACKAGE_SUMMARY "Print the type of every drive letter in use")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm-changelog)
set(CPACK_RPM_USER_FILELIST
    "%doc /usr/share/doc/${PROJECT_NAME}/README.md"
    "%license /usr/share/licenses/${PROJECT_NAME}/LICENSE")
# The folders the system owns stay out of the package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/licenses /usr/share/man /usr/share/man/man1 /usr/share/man/man3
    /usr/${CMAKE_INSTALL_LIBDIR}/pkgconfig /usr/${CMAKE_INSTALL_LIBDIR}/cmake)
# The shared library has the SysV hash table beside GNU's, which RPM systems' rpmlint asks
# of every shared library (loaders that predate GNU's read only it).
target_link_options(drive_report_shared PRIVATE -Wl,--hash-style=both)
# CPack has stripped the program and the manual page is compressed: rpmbuild's own clean-up
# after the install (a host strip that does not know another architecture's files) is not
# needed. An RPM for another architecture than the build machine's is built for that target.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${CPACK_PACKAGE_CONTACT}
%define __os_install_post %{nil}
%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _target_cpu ${DRIVE_REPORT_LINUX_ARCH}")
# RPM systems install a shared library executable, as rpmlint asks (Debian's do not, and CMake
# on a Debian machine does as Debian does).
install(CODE "
  file(CHMOD \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:drive_report_shared>\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)")
# rpmbuild keeps the staged files' times, which are the checkout's: they become the commit's.
install(CODE [[
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(GLOB_RECURSE staged LIST_DIRECTORIES true "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*")
    execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged})
  endif()
]])
include(CPack)
