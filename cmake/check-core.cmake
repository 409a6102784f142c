# Fails when a file of the core library (src/core) includes a header of
# QtWidgets or QtPrintSupport, or one of the window library (src/ui).
# Run by the build before the core library compiles:
#   cmake -DSOURCE_DIR=<repo> -DQT_INCLUDE_DIR=<qt6 include folder> -P check-core.cmake
if(NOT EXISTS ${QT_INCLUDE_DIR}/QtWidgets)
  message(FATAL_ERROR "check-core: no QtWidgets headers below QT_INCLUDE_DIR \"${QT_INCLUDE_DIR}\"")
endif()
file(GLOB_RECURSE _core_files ${SOURCE_DIR}/src/core/*.cpp ${SOURCE_DIR}/src/core/*.h)
set(_faults "")
foreach(_file ${_core_files})
  file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_line ${_includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" _header "${_line}")
    set(_bad FALSE)
    if(_header MATCHES "^(QtWidgets|QtPrintSupport)(/|$)")
      set(_bad TRUE)
    elseif(_header MATCHES "^Q[A-Za-z]+$" AND (EXISTS ${QT_INCLUDE_DIR}/QtWidgets/${_header}
                                            OR EXISTS ${QT_INCLUDE_DIR}/QtPrintSupport/${_header}))
      set(_bad TRUE)
    elseif(_line MATCHES "\"" AND EXISTS ${SOURCE_DIR}/src/ui/${_header}
           AND NOT EXISTS ${SOURCE_DIR}/src/core/${_header})
      set(_bad TRUE)
    endif()
    if(_bad)
      file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
      list(APPEND _faults "${_rel}: ${_header}")
    endif()
  endforeach()
endforeach()
if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "The core library may not use windows:\n  ${_text}")
endif()
