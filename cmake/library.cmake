# The drive layer as a C library, libdrive-report: a shared library whose only exports are the
# drive_report_* functions of include/drive_report.h, with the version DRIVE_REPORT_1, and a
# static archive of the same objects, on which the report program itself is built. Installed as
# C libraries are: the shared library and its SONAME link (component "library"), and the
# header, the link name, the archive, a pkg-config file and a CMake package (component
# "development").
include(GNUInstallDirs)

set(DRIVE_REPORT_LIBRARY_VERSION 1.1.0)
set(DRIVE_REPORT_SOVERSION 1)

# The interface's own code: the snapshot and its accessors for every platform, and each
# platform's side, Linux's on the drive layer and Windows' on its own calls.
set(library_sources ${PROJECT_SOURCE_DIR}/src/library/snapshot.cpp
                    ${PROJECT_SOURCE_DIR}/src/library/monitor_changes.cpp
                    ${PROJECT_SOURCE_DIR}/src/drive_type_name.cpp)
if(WIN32)
  list(APPEND library_sources ${PROJECT_SOURCE_DIR}/src/win/drive_report_library.cpp
                              ${PROJECT_SOURCE_DIR}/src/win/monitor_windows.cpp)
else()
  list(APPEND library_sources ${PROJECT_SOURCE_DIR}/src/library/layer_library.cpp
                              ${PROJECT_SOURCE_DIR}/src/library/mount_places.cpp
                              ${PROJECT_SOURCE_DIR}/src/library/snapshot_recheck.cpp
                              ${PROJECT_SOURCE_DIR}/src/library/monitor_linux.cpp)
endif()
add_library(drive_report_objects OBJECT ${library_sources})
target_include_directories(drive_report_objects
                           PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                           PRIVATE ${PROJECT_SOURCE_DIR}/src/library ${PROJECT_SOURCE_DIR}/src)
target_compile_options(drive_report_objects PRIVATE -fno-exceptions)
set(library_objects $<TARGET_OBJECTS:drive_report_objects>)
if(WIN32)
  # The .def file names the DLL's exports; no attribute is needed.
  target_compile_definitions(drive_report_objects PRIVATE DRIVE_REPORT_API=)
else()
  target_include_directories(drive_report_objects PRIVATE $<TARGET_PROPERTY:drive_layer,INCLUDE_DIRECTORIES>)
  # Every symbol hidden but the interface's, which the header marks for export.
  target_compile_definitions(drive_report_objects
                             PRIVATE "DRIVE_REPORT_API=__attribute__((visibility(\"default\")))")
  list(APPEND library_objects $<TARGET_OBJECTS:drive_layer>)
  # The layer's objects go into the shared library too: position-independent and hidden.
  set_target_properties(drive_layer PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
set(hidden_targets drive_report_objects)
if(NOT WIN32)
  list(APPEND hidden_targets drive_layer)
endif()
set_target_properties(${hidden_targets} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                   VISIBILITY_INLINES_HIDDEN ON
                                                   POSITION_INDEPENDENT_CODE ON)
# Optimized across files as the program is; the objects keep their machine code too, so that
# the archive links with any compiler.
if(link_time_optimization)
  set_property(TARGET drive_report_objects PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  target_compile_options(drive_report_objects PRIVATE -ffat-lto-objects)
  target_compile_options(drive_layer PRIVATE -ffat-lto-objects)
endif()

set(public_include $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                   $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(drive_report_static STATIC ${library_objects})
set_target_properties(drive_report_static PROPERTIES OUTPUT_NAME drive-report
                                                     EXPORT_NAME drive-report-static)
target_include_directories(drive_report_static INTERFACE ${public_include})

# drive_report_library(TARGET): a shared libdrive-report of the library's objects and any
# given after, exporting the interface alone.
function(drive_report_library target)
  add_library(${target} SHARED ${library_objects} ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME drive-report
                                             VERSION ${DRIVE_REPORT_LIBRARY_VERSION}
                                             SOVERSION ${DRIVE_REPORT_SOVERSION}
                                             LINKER_LANGUAGE CXX)
  target_include_directories(${target} INTERFACE ${public_include})
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/win/drive_report.def)
    # The compiler's runtime linked in, as the program's is; no link time in the header.
    target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp)
  else()
    set(map ${PROJECT_SOURCE_DIR}/src/library/drive_report.map)
    # The C library alone: the layer needs nothing of the C++ runtime. A sanitized build's
    # library leaves the sanitizers' runtime to the program that loads it.
    # The script's path is passed to the linker whole: -Wl, would split it at a comma of the
    # checkout's path.
    target_link_options(${target} PRIVATE "SHELL:-Xlinker \"--version-script=${map}\""
                        -Wl,--as-needed)
    if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    if(link_time_optimization)
      set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    endif()
  endif()
endfunction()

drive_report_library(drive_report_shared)
set_target_properties(drive_report_shared PROPERTIES EXPORT_NAME drive-report)

# The report program, built on the static archive.
target_link_libraries(drive-report PRIVATE drive_report_static)

# Installed.
install(TARGETS drive_report_shared EXPORT DriveReportTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS drive_report_static EXPORT DriveReportTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/drive_report.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DriveReport)
install(EXPORT DriveReportTargets NAMESPACE DriveReport:: FILE DriveReportTargets.cmake
        DESTINATION ${cmake_package_dir} COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/library/DriveReportConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfig.cmake
                              INSTALL_DESTINATION ${cmake_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfigVersion.cmake
                                 VERSION ${DRIVE_REPORT_LIBRARY_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfigVersion.cmake
        DESTINATION ${cmake_package_dir} COMPONENT development)

# The pkg-config file, written when it is installed, so that its paths are those of the prefix
# installed to (cmake --install --prefix P, or the package's /usr).
set(pc_template ${PROJECT_SOURCE_DIR}/cmake/library/drive-report.pc.in)
set(pc_file ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/drive-report.pc)
install(CODE "
  set(DRIVE_REPORT_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(DRIVE_REPORT_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(DRIVE_REPORT_PC_VERSION \"${DRIVE_REPORT_LIBRARY_VERSION}\")
  configure_file(\"${pc_template}\" \"${pc_file}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
       TYPE FILE FILES \"${pc_file}\")" COMPONENT development)

# The manual page drive_report(3), compressed without a time stamp where a Debian or RPM
# package holds it, as the program's is.
if(NOT WIN32)
  set(library_page ${PROJECT_SOURCE_DIR}/man/drive_report.3)
  if(DRIVE_REPORT_DEBIAN OR DRIVE_REPORT_RPM)
    set(packed_page ${CMAKE_CURRENT_BINARY_DIR}/packed/drive_report.3.gz)
    add_custom_command(
      OUTPUT ${packed_page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packed
      COMMAND gzip -9nc ${library_page} > ${packed_page}
      DEPENDS ${library_page})
    add_custom_target(library_manual_page ALL DEPENDS ${packed_page})
    set(library_page ${packed_page})
  endif()
  install(FILES ${library_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
endif()
