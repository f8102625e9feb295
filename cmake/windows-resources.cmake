# The Windows exe's version resource and application manifest, from the project's version,
# compiled with the toolchain's windres.
enable_language(RC)
set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                  ${PROJECT_VERSION_TWEAK})
list(TRANSFORM version_parts REPLACE "^$" "0")
list(LENGTH version_parts count)
while(count LESS 4)
  list(APPEND version_parts 0)
  math(EXPR count "${count} + 1")
endwhile()
list(JOIN version_parts "." VERSION_DOTS)
list(JOIN version_parts "," VERSION_COMMAS)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(MANIFEST_ARCH x86)
else()
  set(MANIFEST_ARCH amd64)
endif()
set(MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/drive-report.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/win/drive-report.manifest.in ${MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/win/drive-report.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/drive-report.rc @ONLY)
target_sources(drive-report PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/drive-report.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/drive-report.rc APPEND PROPERTY OBJECT_DEPENDS
             ${MANIFEST})
