# The Debian packages of the native build, one from each install component:
# - drive-report, the program. It links the library statically, so it depends on the C library
#   alone, not on libdrive-report1;
# - libdrive-report1, the shared library in the multiarch library folder, with the symbols and
#   shlibs files that give a program built with it its dependency on the package;
# - libdrive-report-dev, what programs build with: the header, the link to the shared library,
#   the static archive, the pkg-config file, the CMake package and the manual page
#   drive_report(3); it depends on libdrive-report1 of its own version.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the dependencies, from the binaries' own needs
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# CPack begins every component's description with the project's summary when one is set; each
# package says its own instead.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME drive-report)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libdrive-report1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "library of the drives a user sees, with letters, types and mount points\n"
    "${DRIVE_REPORT_LIBRARY_DESCRIPTION}This package holds the shared library.")
list(JOIN CPACK_DEBIAN_LIBRARY_DESCRIPTION "" CPACK_DEBIAN_LIBRARY_DESCRIPTION)
# dpkg runs ldconfig once for every package that activates its trigger, which is what lintian
# asks of a shared library's package. CPack would also write a postinst and a postrm that call
# ldconfig themselves, unless the package brings its own: the package names both, has neither,
# and CPack adds to the control archive only the files there are.
set(debian_control ${CMAKE_CURRENT_BINARY_DIR}/debian-control)
foreach(file symbols shlibs triggers)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/libdrive-report1.${file} ${debian_control}/${file}
                 COPYONLY)
endforeach()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${debian_control}/symbols ${debian_control}/shlibs ${debian_control}/triggers
    ${debian_control}/postinst ${debian_control}/postrm)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdrive-report-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "development files of libdrive-report, the drives a user sees\n"
    "${DRIVE_REPORT_LIBRARY_DESCRIPTION}This package holds the header, the static library, the\n"
    "pkg-config file, the CMake package and the manual page.")
list(JOIN CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)

# - python3-drive-report, the Python package drive_report over the shared library, in the
#   folder of the Python 3 modules every Debian Python finds; architecture all, since it holds
#   Python source alone (no compiled file: Python compiles it when it is first imported, where
#   it may write).
if(DRIVE_REPORT_DEBIAN)
  list(APPEND CPACK_COMPONENTS_ALL python)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/drive_report
          DESTINATION lib/python3/dist-packages COMPONENT python
          FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
  install(FILES ${packed}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-drive-report COMPONENT python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-drive-report)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  # It needs the library's 1.1 calls, of any later version too: not the exact version the
  # component dependencies would give.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "libdrive-report1 (>= ${PROJECT_VERSION}), python3:any")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Python 3 package of libdrive-report, the drives a user sees\n"
      "${library_description}This package holds the Python module drive_report: the drives as\n"
      "records, and a monitor of their changes as an iterator.")
  list(JOIN CPACK_DEBIAN_PYTHON_DESCRIPTION "" CPACK_DEBIAN_PYTHON_DESCRIPTION)
endif()
