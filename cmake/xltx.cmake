# DATA/Vorlage.xltx, the workbook template of the Excel export, is written at
# build time by tarvolo-mkxltx (our own workbook writer) and installed into DATA/.
set(TARVOLO_XLTX_TEMPLATE ${CMAKE_BINARY_DIR}/DATA/Vorlage.xltx)
add_custom_command(OUTPUT ${TARVOLO_XLTX_TEMPLATE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/DATA
  COMMAND tarvolo-mkxltx ${TARVOLO_XLTX_TEMPLATE}
  DEPENDS tarvolo-mkxltx
  COMMENT "Writing the workbook template DATA/Vorlage.xltx")
add_custom_target(tarvolo_xltx_template ALL DEPENDS ${TARVOLO_XLTX_TEMPLATE})
set_property(GLOBAL APPEND PROPERTY TARVOLO_DATA_FILES ${TARVOLO_XLTX_TEMPLATE})
