# Installation and the Debian package.
#
#   cmake --install build --prefix /usr                       the program, its documentation and systemd units
#   cmake --install build --prefix /usr --component sampledb  the sample database's SQLite extension
#   cpack --config build/CPackConfig.cmake -G DEB             ardentis-extractor_<version>_<arch>.deb
#
# The package carries only the component "extractor". The sample database's DetermineCycleDay extension
# is for trying the program out on the generated school, never needed against a real Ardentis
# database, so it installs only on request and goes into a package of its own only with
# -DARDENTIS_PACKAGE_SAMPLEDB=ON (ardentis-extractor-sampledb).

include(GNUInstallDirs)
# Not CMAKE_INSTALL_DOCDIR, which names the folder after the project (with an underscore): Debian
# keeps a package's documentation under its package name.
set(ARDENTIS_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/ardentis-extractor")

option(ARDENTIS_PACKAGE_SAMPLEDB "Also build the ardentis-extractor-sampledb package" OFF)
set(ARDENTIS_PACKAGE_CONTACT "Corvanta Software Support <support@corvanta.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
set(ARDENTIS_SAMPLEDB_LIBDIR "${CMAKE_INSTALL_LIBDIR}/ardentis-extractor")

if(TARGET ardentis-extractor)
  install(TARGETS ardentis-extractor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT extractor)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${ARDENTIS_DOCDIR} COMPONENT extractor)
# A school's settings file to start from, and the systemd units of scheduled runs (a template service
# and timer for the nightly full export and for the attendance updates, instanced per school). The
# units are enabled by the administrator, one pair per school; the package enables nothing.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/school.conf DESTINATION ${ARDENTIS_DOCDIR}/examples COMPONENT extractor)
install(CODE "set(ARDENTIS_UNIT_SOURCE_DIR \"${CMAKE_SOURCE_DIR}/packaging/systemd\")
set(ARDENTIS_UNIT_BINDIR \"${CMAKE_INSTALL_BINDIR}\")" COMPONENT extractor)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallSystemdUnits.cmake COMPONENT extractor)

install(TARGETS determinecycleday LIBRARY DESTINATION ${ARDENTIS_SAMPLEDB_LIBDIR}
        COMPONENT sampledb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ardentis-extractor-sampledb
        COMPONENT sampledb EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ardentis-extractor)
set(CPACK_PACKAGE_VENDOR "Corvanta Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ARDENTIS_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_COMPONENTS_ALL extractor)
if(ARDENTIS_PACKAGE_SAMPLEDB)
  list(APPEND CPACK_COMPONENTS_ALL sampledb)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The runtime libraries the program links, by their Debian 12 package names (tests/packaging checks
# that every library the installed binary needs belongs to one of them). Qt keeps binary compatibility
# within a major version from the minor version built against onward.
string(REGEX MATCH "^[0-9]+\\.[0-9]+" ARDENTIS_QT_MINOR "${Qt6Core_VERSION}")
set(CPACK_DEBIAN_EXTRACTOR_PACKAGE_NAME ardentis-extractor)
set(CPACK_DEBIAN_EXTRACTOR_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= ${ARDENTIS_QT_MINOR}), libqt6xml6 (>= ${ARDENTIS_QT_MINOR}), libsqlite3-0, libmagick++-6.q16-8, libmagickcore-6.q16-6, libodbc2")
# odbcinst and isql to define and check the data source; a SQL Server ODBC driver to reach Ardentis.
set(CPACK_DEBIAN_EXTRACTOR_PACKAGE_RECOMMENDS "odbcinst, unixodbc")
set(CPACK_DEBIAN_EXTRACTOR_PACKAGE_SUGGESTS "tdsodbc")
set(CPACK_DEBIAN_EXTRACTOR_DESCRIPTION
    "Data extractor bridge from the Ardentis student information system
A console program that the destination application's Connect tool starts once per
request. It reads a school's records from the Ardentis database through an ODBC data
source (Microsoft SQL Server through FreeTDS or Microsoft's ODBC driver) and writes
the import files: a main .PDE file, one .pef table per dataset, student and staff
photos as JPEG, and attendance update files (.PDU) driven by an SQLite change cache.")

set(CPACK_DEBIAN_SAMPLEDB_PACKAGE_NAME ardentis-extractor-sampledb)
set(CPACK_DEBIAN_SAMPLEDB_PACKAGE_DEPENDS "libc6, libstdc++6, libsqliteodbc")
set(CPACK_DEBIAN_SAMPLEDB_DESCRIPTION
    "SQLite extension for the Ardentis sample database
The DetermineCycleDay table-valued function as an SQLite loadable extension, loaded by
the SQLite ODBC driver (LoadExt=) for the generated sample school. Not needed against
a real Ardentis database.")

# Each component description starts with its own summary line, so no CPACK_PACKAGE_DESCRIPTION_SUMMARY
# (CPack would put it before every description).
include(CPack)
