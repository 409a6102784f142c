# Fails when a file of the window library (src/ui) reaches the database
# itself: includes core/db/Database.h or names DbConnection, DbRows or
# DbTransaction; or when it catches the database's exception: includes
# core/db/DbError.h or names DbError outside a comment. Windows read their
# controls, call the core's stores and steps, and show the results those
# hand back.
#   cmake -DSOURCE_DIR=<repo> -P check-ui.cmake
cmake_minimum_required(VERSION 3.22)
file(GLOB_RECURSE _ui_files ${SOURCE_DIR}/src/ui/*.cpp ${SOURCE_DIR}/src/ui/*.h)
if(NOT _ui_files)
  message(FATAL_ERROR "check-ui: no window sources below SOURCE_DIR \"${SOURCE_DIR}\"")
endif()
set(_faults "")
foreach(_file ${_ui_files})
  file(STRINGS ${_file} _lines REGEX "db/(Database|DbError)\\.h|Db(Connection|Rows|Transaction|ReadTransaction|Error)")
  foreach(_line ${_lines})
    if(_line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?db/(Database|DbError)\\.h[>\"]"
       OR _line MATCHES "(^|[^A-Za-z0-9_])Db(Connection|Rows|Transaction|ReadTransaction|Error)([^A-Za-z0-9_]|$)")
      file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
      string(STRIP "${_line}" _line)
      string(REPLACE ";" "" _line "${_line}")
      list(APPEND _faults "${_rel}: ${_line}")
    endif()
  endforeach()
endforeach()
if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "A window may not reach the database itself (no db/Database.h, DbConnection, DbRows, "
                      "DbTransaction or DbError in src/ui); call a store or step of the core and check the result "
                      "it hands back instead:\n  ${_text}")
endif()
