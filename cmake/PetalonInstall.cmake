# Installs the command, the host library with its headers and a CMake package, and sets the
# run paths so that the installed files find each other wherever the prefix is. Each file is in
# one component: "runtime" (the package petalon) or "development" (libpetalon-dev).
include(CMakePackageConfigHelpers)

set(PETALON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Petalon)

install(TARGETS velmora petalon_properties petalon_library EXPORT PetalonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# Every header but the private ones, which only the library's own sources include (the install
# test checks that each installed header compiles on its own and that no private one is there).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/petalon/host
  COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "GraphStorage.h" EXCLUDE)
# The library's own headers, included as <petalon/...>.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/petalon/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/petalon
  COMPONENT development FILES_MATCHING PATTERN "*.h")
# The names of what a layout run leaves on the graph, for hosts that read it themselves.
install(FILES ${PROJECT_SOURCE_DIR}/plugin/ViewPropertyNames.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/petalon/plugin
  COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/properties/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/petalon/properties
  COMPONENT development FILES_MATCHING PATTERN "*.h")

# The command and the module are built with their installed run paths. Otherwise CMake gives them
# a build-tree run path padded with an empty element (room to edit it in place when installing),
# and the loader reads an empty element as the current folder: a libvelmora.so there was loaded.
file(RELATIVE_PATH _petalon_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(_petalon_rpath "$ORIGIN/${_petalon_bin_to_lib}")
if(NOT _petalon_bin_to_lib STREQUAL "../lib")
  list(APPEND _petalon_rpath "$ORIGIN/../lib") # the build tree's lib/
endif()
set_target_properties(petalon PROPERTIES INSTALL_RPATH "${_petalon_rpath}" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS petalon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# The module installs itself to <libdir>/petalon; it needs libvelmora from the library folder.
file(RELATIVE_PATH _petalon_module_to_lib ${CMAKE_INSTALL_FULL_LIBDIR}/petalon ${CMAKE_INSTALL_FULL_LIBDIR})
if(_petalon_module_to_lib STREQUAL "")
  set(_petalon_module_to_lib ".")
endif()
set_target_properties(petalon-plugin PROPERTIES INSTALL_RPATH "$ORIGIN/${_petalon_module_to_lib}" BUILD_WITH_INSTALL_RPATH ON)

# The embedding library finds libvelmora beside it, in any prefix (a program's run path does not
# serve the libraries it loads).
set_target_properties(petalon_library PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)

install(EXPORT PetalonTargets NAMESPACE Petalon:: DESTINATION ${PETALON_CMAKE_DIR} FILE PetalonTargets.cmake
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PetalonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PetalonConfig.cmake
  INSTALL_DESTINATION ${PETALON_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PetalonConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PetalonConfig.cmake ${PROJECT_BINARY_DIR}/PetalonConfigVersion.cmake
  DESTINATION ${PETALON_CMAKE_DIR} COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
