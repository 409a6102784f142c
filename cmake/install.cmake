# The installation folder is portable: programs at its top, DATA/, help/ and
# EXPORT/ beside them.
set(CMAKE_INSTALL_RPATH "")
install(TARGETS tarvolo ${TARVOLO_TOOLS} RUNTIME DESTINATION .)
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
