# Writes the desktop entry for the prefix being installed to and installs it.
# The Exec value is one quoted argument, escaped as desktop entries want it:
# inside the quotes a backslash goes before " ` $ and \, a % is doubled, and
# the whole value is a string in which every \ is written \\.
if(CMAKE_INSTALL_PREFIX MATCHES "[\n\r]")
  message(FATAL_ERROR "a desktop entry cannot name a prefix with a line break: ${CMAKE_INSTALL_PREFIX}")
endif()
set(zavrin_launcher "${CMAKE_INSTALL_PREFIX}/libexec/zavrin/zavrin-window")
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" zavrin_exec "${zavrin_launcher}")
string(REPLACE "%" "%%" zavrin_exec "${zavrin_exec}")
string(REPLACE "\\" "\\\\" zavrin_exec "${zavrin_exec}")
set(ZAVRIN_DESKTOP_EXEC "\"${zavrin_exec}\"")
configure_file("${zavrin_desktop_template}" "${zavrin_desktop_file}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${zavrin_desktop_file}")
