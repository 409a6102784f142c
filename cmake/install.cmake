# The installation folder is portable: programs at its top, DATA/, help/ and
# EXPORT/ beside them.
set(CMAKE_INSTALL_RPATH "")
# The template generators only run during the build; the folder gets what
# they wrote. The scanner emulator and the local shop are for trying the
# program out and for tests: a folder made with "cmake --install" has them
# (component "tools"), the Debian package does not.
set(_tarvolo_trial_tools cs1504-emu tarvolo-shopsim)
set(_tarvolo_installed_tools ${TARVOLO_TOOLS})
list(REMOVE_ITEM _tarvolo_installed_tools tarvolo-mkmdb tarvolo-mkxltx ${_tarvolo_trial_tools})
install(TARGETS tarvolo ${_tarvolo_installed_tools} RUNTIME DESTINATION .)
install(TARGETS ${_tarvolo_trial_tools} RUNTIME DESTINATION . COMPONENT tools)
# The mark of a portable folder: the program keeps its data beside itself.
# The package leaves it out, so every user, root too, gets a data folder of
# his own.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/PORTABEL.txt DESTINATION . COMPONENT portable)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION help)
install(DIRECTORY DESTINATION DATA)
install(DIRECTORY DESTINATION DATA/ports)
install(DIRECTORY DESTINATION EXPORT)
# Files the build generates for DATA/ (templates) are listed by their makers in
# TARVOLO_DATA_FILES.
get_property(_tarvolo_data GLOBAL PROPERTY TARVOLO_DATA_FILES)
if(_tarvolo_data)
  install(FILES ${_tarvolo_data} DESTINATION DATA)
endif()

# Qt's German texts (dialog buttons, pickers, calendar) travel with the
# program for systems that have none: the file from Qt's own translations
# folder (QLibraryInfo's TranslationsPath, as qtpaths reports it) goes to
# DIR/translations, where the program looks first.
if(TARGET Qt6::qtpaths)
  get_target_property(_tarvolo_qtpaths Qt6::qtpaths IMPORTED_LOCATION)
  if(NOT _tarvolo_qtpaths)
    get_target_property(_tarvolo_qtpaths Qt6::qtpaths LOCATION)
  endif()
  execute_process(COMMAND ${_tarvolo_qtpaths} --query QT_INSTALL_TRANSLATIONS
                  OUTPUT_VARIABLE _tarvolo_qt_translations OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _tarvolo_qtpaths_result)
endif()
if(_tarvolo_qt_translations)
  install(FILES ${_tarvolo_qt_translations}/qtbase_de.qm DESTINATION translations OPTIONAL)
else()
  message(WARNING "Qt's translations folder is unknown; the installation folder gets no German Qt texts")
endif()
