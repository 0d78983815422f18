# Run by "cmake --install": writes the desktop entry naming the program under the install
# prefix in force at install time. Expects VELMORA_DESKTOP_TEMPLATE and VELMORA_DESKTOP_OUTPUT.
get_filename_component(VELMORA_DESK_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/Velmora_Desk" ABSOLUTE)
# Inside a quoted Exec value these characters would need escaping; no sane prefix has them.
if(VELMORA_DESK_PROGRAM MATCHES "[\"`$\\\\]")
  message(FATAL_ERROR "The desktop entry cannot name the program at ${VELMORA_DESK_PROGRAM}")
endif()
configure_file("${VELMORA_DESKTOP_TEMPLATE}" "${VELMORA_DESKTOP_OUTPUT}" @ONLY)
