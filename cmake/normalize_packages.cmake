# Run by CPack once it has made a package: each package rewritten so that its bytes do not
# depend on the filesystem it was staged on (see packaging/normalize-package).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../packaging/normalize-package" "${package}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
