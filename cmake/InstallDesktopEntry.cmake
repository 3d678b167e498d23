# Run by `cmake --install`: writes the launcher entry with the program's absolute path under
# the prefix being installed to. Exec is quoted when the path holds characters the entry
# format reserves; TryExec is the plain path.
set(exec "${CMAKE_INSTALL_PREFIX}/${GLIMBO_ENTRY_BINDIR}/glimbo")
set(quoted "${exec}")
if(quoted MATCHES "[ \t\"'\\$`<>~|&;*?#()]")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  set(quoted "\"${quoted}\"")
endif()
file(READ "${GLIMBO_ENTRY_SOURCE}" entry)
string(REPLACE "\nExec=glimbo\n" "\nExec=${quoted}\nTryExec=${exec}\n" entry "${entry}")
get_filename_component(name "${GLIMBO_ENTRY_SOURCE}" NAME)
set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${GLIMBO_ENTRY_DATADIR}/applications")
file(MAKE_DIRECTORY "${dest}")
file(WRITE "${dest}/${name}" "${entry}")
message(STATUS "Installing: ${dest}/${name}")
