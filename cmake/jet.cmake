# DATA/Vorlage.mdb, the Access export template, is written at build time by
# tarvolo-mkmdb (our own Jet 4 writer) and installed into DATA/.
set(TARVOLO_MDB_TEMPLATE ${CMAKE_BINARY_DIR}/DATA/Vorlage.mdb)
add_custom_command(OUTPUT ${TARVOLO_MDB_TEMPLATE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/DATA
  COMMAND tarvolo-mkmdb ${TARVOLO_MDB_TEMPLATE}
  DEPENDS tarvolo-mkmdb
  COMMENT "Writing the Access template DATA/Vorlage.mdb")
add_custom_target(tarvolo_mdb_template ALL DEPENDS ${TARVOLO_MDB_TEMPLATE})
set_property(GLOBAL APPEND PROPERTY TARVOLO_DATA_FILES ${TARVOLO_MDB_TEMPLATE})
