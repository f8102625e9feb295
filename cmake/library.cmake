# The drive layer as a C library, libdrive-report: a shared library whose only exports are the
# drive_report_* functions of include/drive_report.h, with the version DRIVE_REPORT_1, and a
# static archive of the same objects that defines those names alone, so that neither clashes
# with a name of the program that uses it. Installed as C libraries are: the shared library and
# its SONAME link (component "library"), and the header, the link name, the archive, a
# pkg-config file and a CMake package (component "development"). The report program links the
# drive layer itself, not the library.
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
# The targets whose objects make up the library.
set(library_targets drive_report_objects)
if(NOT WIN32)
  list(APPEND library_targets drive_layer)
endif()
set_target_properties(${library_targets} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                   VISIBILITY_INLINES_HIDDEN ON
                                                   POSITION_INDEPENDENT_CODE ON)
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC gives the rules' inline tables a binding of its own (STB_GNU_UNIQUE) that no tool can
  # make local; as weak symbols they are made local in the archive as the rest are. The link
  # that optimizes the archive's objects as one is told so too: it does not take the option
  # from the objects.
  foreach(library_target ${library_targets})
    target_compile_options(${library_target} PRIVATE -fno-gnu-unique)
  endforeach()
endif()
# Optimized across files as the program is; the objects keep their machine code too, for the
# tests that link them without link-time optimization.
if(link_time_optimization)
  set_property(TARGET drive_report_objects PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  target_compile_options(drive_report_objects PRIVATE -ffat-lto-objects)
  target_compile_options(drive_layer PRIVATE -ffat-lto-objects)
endif()

set(public_include $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                   $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The names the archive keeps global: the interface's, as the platform's C compiler spells
# them (32-bit Windows puts an underscore before every C name).
set(interface_symbols drive_report_*)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(interface_symbols _drive_report_*)
endif()
set(partial_link_options -r -nostdlib)
if(link_time_optimization)
  # One object of machine code, optimized across its files as the shared library is, with no
  # LTO bytecode left in it: a program built with -flto would link that instead, names and all,
  # and it names the checkout's paths, which no package may hold.
  list(APPEND partial_link_options -flto=auto -flinker-output=nolto-rel -fno-gnu-unique)
endif()
if(NOT WIN32)
  # The C++ inline functions' COMDAT groups become plain sections of the one object: kept as
  # groups, a program with the same group would have the linker drop the archive's copy, whose
  # now local symbol the archive's own code still calls.
  list(APPEND partial_link_options -Wl,--force-group-allocation)
endif()

# drive_report_archive(TARGET LIBRARY...): a static libdrive-report of the objects of the
# libraries given, as one object that defines the interface's names alone. The objects are
# linked into one, and every name of theirs but the interface's is made local to it: the drive
# layer's own functions and data (GetDriveTypeA, GetLastError, a global "folder", its C++
# names) never meet the names of the program that links the archive. The report program and
# the tests that reach into the layer link its objects themselves.
function(drive_report_archive target)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}/drive-report.o)
  list(TRANSFORM ARGN REPLACE "^(.+)$" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE objects)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}
    COMMAND ${CMAKE_CXX_COMPILER} ${partial_link_options} -o ${object} ${objects}
    COMMAND ${CMAKE_OBJCOPY} --wildcard --keep-global-symbol=${interface_symbols} ${object}
    DEPENDS ${ARGN} ${objects}
    COMMENT "Linking the objects of ${target} into one that defines the interface alone"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_library(${target} STATIC ${object})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME drive-report LINKER_LANGUAGE CXX)
  target_include_directories(${target} INTERFACE ${public_include})
endfunction()

drive_report_archive(drive_report_static ${library_targets})
set_target_properties(drive_report_static PROPERTIES EXPORT_NAME drive-report-static)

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


# Installed. On Windows the archive, the pkg-config file and the CMake package serve MinGW's
# builds of a prefix that `cmake --install` made: the developer zip (component development
# there, with the DLL's) holds the DLL, its import library and the header alone, which any
# Windows compiler links with.
set(build_files_component development)
if(WIN32)
  set(build_files_component mingw-development)
endif()
install(TARGETS drive_report_shared EXPORT DriveReportTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS drive_report_static EXPORT DriveReportTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${build_files_component})
install(FILES ${PROJECT_SOURCE_DIR}/include/drive_report.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DriveReport)
install(EXPORT DriveReportTargets NAMESPACE DriveReport:: FILE DriveReportTargets.cmake
        DESTINATION ${cmake_package_dir} COMPONENT ${build_files_component})
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/library/DriveReportConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfig.cmake
                              INSTALL_DESTINATION ${cmake_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfigVersion.cmake
                                 VERSION ${DRIVE_REPORT_LIBRARY_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/DriveReportConfigVersion.cmake
        DESTINATION ${cmake_package_dir} COMPONENT ${build_files_component})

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
       TYPE FILE FILES \"${pc_file}\")" COMPONENT ${build_files_component})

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
