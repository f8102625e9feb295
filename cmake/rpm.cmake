# The RPMs of a static Linux build, split as Fedora and openSUSE split a program with a library:
# - drive-report, the static program and its manual page, with the README as its documentation
#   and the licence; it needs nothing of the system, so it installs on any RPM distribution;
# - drive-report-libs, the shared library and its SONAME link in /usr/lib64, with the licence;
#   it needs the C library its symbols name (glibc 2.33 or later);
# - drive-report-devel, what programs build with: the header, the link to the shared library,
#   the static archive, the pkg-config file, the CMake package and the manual page
#   drive_report(3); it needs drive-report-libs of its version.
# The same bytes from one commit on any day: rpmbuild takes its build time from
# SOURCE_DATE_EPOCH, clamps the files' times to it, and names no build host.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# Each package that is not another's companion carries the licence in a folder of its own name.
set(program_licence /usr/share/licenses/drive-report/LICENSE)
set(library_licence /usr/share/licenses/drive-report-libs/LICENSE)
foreach(component program library)
  get_filename_component(folder ${${component}_licence} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${folder} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR RPM)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${DRIVE_REPORT_LINUX_ARCH})
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm-changelog)
# Each package provides what it holds by the names programs and builds ask for: the shared
# library by its SONAME and version, the pkg-config file by its module.
set(CPACK_RPM_PACKAGE_AUTOPROV ON)

# The program, which needs nothing of the system it runs on, not even the library.
set(CPACK_RPM_MAIN_COMPONENT program)
set(CPACK_RPM_PROGRAM_PACKAGE_NAME drive-report)
set(CPACK_RPM_PROGRAM_PACKAGE_SUMMARY "Print the type of every drive letter in use")
set(CPACK_RPM_PROGRAM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_PROGRAM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PROGRAM_PACKAGE_AUTOREQ OFF)
set(CPACK_RPM_PROGRAM_USER_FILELIST "%doc /usr/share/doc/${PROJECT_NAME}/README.md"
                                    "%license ${program_licence}")

# The shared library, which needs the C library its symbols name. RPM systems run ldconfig
# for it after an install and a removal: Fedora and RHEL from the C library's file trigger
# (the call does nothing more there), openSUSE from the library package's own scriptlets.
set(CPACK_RPM_LIBRARY_PACKAGE_NAME drive-report-libs)
set(CPACK_RPM_LIBRARY_PACKAGE_SUMMARY
    "Library of the drives a user sees, with letters, types and mount points")
set(CPACK_RPM_LIBRARY_PACKAGE_DESCRIPTION
    "${DRIVE_REPORT_LIBRARY_DESCRIPTION}This package holds the shared library.")
set(CPACK_RPM_LIBRARY_PACKAGE_GROUP "System Environment/Libraries")
set(CPACK_RPM_LIBRARY_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_LIBRARY_USER_FILELIST "%license ${library_licence}")

# What programs build with, for the shared library of its version (rpmlint asks a dependency
# to name no release).
set(CPACK_RPM_DEVELOPMENT_PACKAGE_NAME drive-report-devel)
set(CPACK_RPM_DEVELOPMENT_PACKAGE_SUMMARY "Development files of libdrive-report")
set(CPACK_RPM_DEVELOPMENT_PACKAGE_DESCRIPTION
    "${DRIVE_REPORT_LIBRARY_DESCRIPTION}This package holds the header, the static library, the\n"
    "pkg-config file, the CMake package and the manual page.")
list(JOIN CPACK_RPM_DEVELOPMENT_PACKAGE_DESCRIPTION "" CPACK_RPM_DEVELOPMENT_PACKAGE_DESCRIPTION)
set(CPACK_RPM_DEVELOPMENT_PACKAGE_GROUP "Development/Libraries")
set(CPACK_RPM_DEVELOPMENT_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_DEVELOPMENT_PACKAGE_REQUIRES "drive-report-libs = ${PROJECT_VERSION}")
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
%define _target_cpu ${DRIVE_REPORT_LINUX_ARCH}
%if %{lua:print(rpm.expand('%{name}') == 'drive-report-libs' and 1 or 0)}
%post -p /sbin/ldconfig
%postun -p /sbin/ldconfig
%endif")
# RPM systems install a shared library executable, as rpmlint asks (Debian's do not, and CMake
# on a Debian machine does as Debian does).
install(CODE "
  file(CHMOD \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:drive_report_shared>\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)" COMPONENT library)
# rpmbuild keeps the staged files' times, which are the checkout's: they become the commit's.
foreach(component ${CPACK_COMPONENTS_ALL})
  install(CODE [[
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      file(GLOB_RECURSE staged LIST_DIRECTORIES true "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*")
      execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged})
    endif()
  ]] COMPONENT ${component})
endforeach()
include(CPack)
