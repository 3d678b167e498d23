# Installing the desktop game: the program, its launcher entry, its icons (drawn by the art
# code at build time), its AppStream metainfo and its shipped pages.
#   cmake --install build/default --prefix ~/.local
include(GNUInstallDirs)
set(GLIMBO_APP_ID org.glimbo.Glimbo)
set(GLIMBO_ICON_SIZES 16 24 32 48 64 128 256 512)

set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size ${GLIMBO_ICON_SIZES})
  list(APPEND icon_files ${icon_dir}/glimbo-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND glimbo-icons ${icon_dir} ${GLIMBO_ICON_SIZES}
  DEPENDS glimbo-icons
  COMMENT "Drawing the game's icons")
add_custom_target(glimbo_icons ALL DEPENDS ${icon_files})

# The project's public address: the homepage and screenshots of the metainfo. None is made
# up: with it empty the metainfo names neither.
set(GLIMBO_PUBLIC_URL "" CACHE STRING "the game's public web address (homepage, screenshots), empty for none")
set(GLIMBO_METAINFO_WEB "")
if(GLIMBO_PUBLIC_URL)
  string(REGEX REPLACE "/+$" "" _glimbo_url "${GLIMBO_PUBLIC_URL}")
  set(GLIMBO_METAINFO_WEB "  <url type=\"homepage\">${_glimbo_url}</url>
  <screenshots>
    <screenshot type=\"default\">
      <caption>A band of four on Sunny Street</caption>
      <image>${_glimbo_url}/screenshots/stage.png</image>
    </screenshot>
    <screenshot>
      <caption>The main menu with the four stages</caption>
      <image>${_glimbo_url}/screenshots/menu.png</image>
    </screenshot>
  </screenshots>")
endif()
configure_file(${CMAKE_SOURCE_DIR}/apps/glimbo/desktop/${GLIMBO_APP_ID}.metainfo.xml
  ${CMAKE_BINARY_DIR}/desktop/${GLIMBO_APP_ID}.metainfo.xml.in @ONLY)
# The launcher entry and the metainfo carry their translations (Name[de]=..., xml:lang).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(locale_dir ${CMAKE_SOURCE_DIR}/content/locale)
set(desktop_out ${CMAKE_BINARY_DIR}/desktop/${GLIMBO_APP_ID}.desktop)
set(metainfo_out ${CMAKE_BINARY_DIR}/desktop/${GLIMBO_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${desktop_out} ${metainfo_out}
  COMMAND ${GLIMBO_MSGFMT} --desktop --template=${CMAKE_SOURCE_DIR}/apps/glimbo/desktop/${GLIMBO_APP_ID}.desktop
          -d ${locale_dir} -o ${desktop_out}
  COMMAND ${GLIMBO_MSGFMT} --xml --template=${metainfo_out}.in -d ${locale_dir} -o ${metainfo_out}
  DEPENDS ${GLIMBO_PO_FILES} ${locale_dir}/LINGUAS ${CMAKE_SOURCE_DIR}/apps/glimbo/desktop/${GLIMBO_APP_ID}.desktop
          ${metainfo_out}.in
  COMMENT "Translating the launcher entry and the metainfo")
add_custom_target(glimbo_desktop_files ALL DEPENDS ${desktop_out} ${metainfo_out})
# The privacy page in each language, beside the English one.
set(page_files)
foreach(lang ${GLIMBO_LANGUAGES})
  set(page ${CMAKE_BINARY_DIR}/pages/privacy.${lang}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${Python3_EXECUTABLE} ${locale_dir}/catalogs.py page ${CMAKE_SOURCE_DIR}/content/pages/privacy.html
            ${locale_dir}/${lang}.po ${page}
    DEPENDS ${locale_dir}/${lang}.po ${CMAKE_SOURCE_DIR}/content/pages/privacy.html ${locale_dir}/catalogs.py
    COMMENT "The privacy page in ${lang}")
  list(APPEND page_files ${page})
endforeach()
add_custom_target(glimbo_pages ALL DEPENDS ${page_files})

install(TARGETS glimbo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Players get the program without its debug info (tens of MB of it); developers who want it
# configure with GLIMBO_INSTALL_DEBUG_INFO=ON and get it beside the program, linked by name.
option(GLIMBO_INSTALL_DEBUG_INFO "Install the program's debug info as bin/glimbo.debug" OFF)
find_program(GLIMBO_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY})
if(CMAKE_STRIP)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/glimbo\")
    if(${GLIMBO_INSTALL_DEBUG_INFO} AND EXISTS \"${GLIMBO_OBJCOPY}\")
      execute_process(COMMAND \"${GLIMBO_OBJCOPY}\" --only-keep-debug \"\${bin}\" \"\${bin}.debug\")
    endif()
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\${bin}\" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"could not strip \${bin}\")
    endif()
    if(${GLIMBO_INSTALL_DEBUG_INFO} AND EXISTS \"\${bin}.debug\")
      execute_process(COMMAND \"${GLIMBO_OBJCOPY}\" --add-gnu-debuglink=\${bin}.debug \"\${bin}\")
    endif()")
endif()
# The launcher entry names the installed program by its absolute path, known only at install
# time (a prefix off the PATH must still start it); TryExec lets the desktop hide an entry
# whose program is gone.
install(CODE "
  set(GLIMBO_ENTRY_SOURCE \"${desktop_out}\")
  set(GLIMBO_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(GLIMBO_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")")
install(FILES ${metainfo_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${GLIMBO_ICON_SIZES})
  install(FILES ${icon_dir}/glimbo-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${GLIMBO_APP_ID}.png)
endforeach()
# The program looks for its pages in ../share/glimbo beside its own folder.
install(FILES ${CMAKE_SOURCE_DIR}/content/pages/privacy.html ${page_files} DESTINATION share/glimbo)
# And the chosen language's catalog in ../share/glimbo/locale.
install(FILES ${GLIMBO_CATALOG_FILES} DESTINATION share/glimbo/locale)
