# The Debian packages, made by CPack from this build (cpack -G DEB, or make package from the
# source folder): "petalon" (the command, libvelmora, libpetalon, the layout module, the man page,
# the completions, the examples) and "libpetalon-dev" (headers, CMake package, pkg-config file). Both
# install below /usr; their files are stripped and their dependencies on shared libraries are
# computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME petalon)
set(CPACK_PACKAGE_VENDOR "The Petalon developers")
set(CPACK_PACKAGE_CONTACT "The Petalon developers <maintainers@users.noreply.c-seed-e7435eb2.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds libvelmora, which the package itself holds, through this folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME petalon)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
# Labels are set in the first of DejaVu Sans, Verdana and Arial that fontconfig finds; without
# one, fontconfig's sans-serif stands in.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "ncdu")
# Each package's description follows the summary line CPack puts first (the project's description).
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "petalon draws a rooted, weighted tree as a sunburst: concentric rings around
an empty centre, one ring per level, every node a sector whose angle is its
share of the weight. It reads JSON hierarchies and record lists, CSV and TSV
tables, ncdu exports and folders, and writes SVG, PNG, PDF, an offline HTML
explorer, JSON, TSV or an ncdu export.

The package also holds the libraries for programs that embed it: libpetalon
(the sunburst of a tree in one call) and the host library libvelmora with the
layout module.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpetalon-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files: the headers of libpetalon (<petalon/Sunburst.h>), of the
host library libvelmora and the names of the properties the layout writes, the
CMake package (find_package(Petalon), Petalon::petalon and Petalon::velmora)
and the pkg-config file (petalon).")

include(CPack)
