# Run by `cmake --install` (and by CPack) for the component "extractor": puts the systemd units of
# packaging/systemd into <prefix>/lib/systemd/system with the installed program's path in their
# ExecStart lines, so that the units start the program this installation put in place.
# Set by the install(CODE) before: ARDENTIS_UNIT_SOURCE_DIR, ARDENTIS_UNIT_BINDIR.
file(GLOB units "${ARDENTIS_UNIT_SOURCE_DIR}/*.service" "${ARDENTIS_UNIT_SOURCE_DIR}/*.timer")
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
file(MAKE_DIRECTORY "${destination}")
foreach(unit IN LISTS units)
  get_filename_component(name "${unit}" NAME)
  file(READ "${unit}" text)
  string(REPLACE "/usr/bin/ardentis-extractor" "${CMAKE_INSTALL_PREFIX}/${ARDENTIS_UNIT_BINDIR}/ardentis-extractor"
         text "${text}")
  message(STATUS "Installing: ${destination}/${name}")
  file(WRITE "${destination}/${name}" "${text}")
  file(CHMOD "${destination}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
