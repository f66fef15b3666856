# Script mode of the include half of the layer rule, for ctest and by hand:
#   cmake -DSTOREY_SRC=<dir with the modules and their CMakeLists.txt> -P cmake/CheckLayers.cmake
# Reads the module order from <dir>/CMakeLists.txt (set(STOREY_MODULES ...)).
include(${CMAKE_CURRENT_LIST_DIR}/StoreyLayers.cmake)
if(NOT STOREY_SRC)
  message(FATAL_ERROR "CheckLayers.cmake: pass -DSTOREY_SRC=<src dir>")
endif()
file(READ "${STOREY_SRC}/CMakeLists.txt" text)
if(NOT text MATCHES "set\\(STOREY_MODULES([^)]*)\\)")
  message(FATAL_ERROR "CheckLayers.cmake: no set(STOREY_MODULES ...) in ${STOREY_SRC}/CMakeLists.txt")
endif()
string(REGEX REPLACE "#[^\n]*" "" modules "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[ \t\r\n]+" ";" modules "${modules}")
list(REMOVE_ITEM modules "")
storey_declare_layers(${modules})
storey_check_include_layers("${STOREY_SRC}")
message(STATUS "Layer rule holds for ${STOREY_SRC}")
