# The layering rule as a test: a file in src/<folder>/ includes project
# headers only from its own folder and the folders ZEL_USES_<folder> lists.
# Run by CTest with -DZEL_SOURCE_DIR=<checkout> -DZEL_LAYERS_FILE=<file>, the
# file written at configure time with ZEL_AREAS and every ZEL_USES_<folder>,
# so the rule checked is the one the build declares.
cmake_minimum_required(VERSION 3.25)
include(${ZEL_LAYERS_FILE})

set(faults 0)
foreach(area ${ZEL_AREAS})
  set(allowed ${area} ${ZEL_USES_${area}})
  file(GLOB files ${ZEL_SOURCE_DIR}/src/${area}/*.cpp ${ZEL_SOURCE_DIR}/src/${area}/*.hpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT header MATCHES "/")
        message(SEND_ERROR "${file}: \"${header}\" names no folder")
        math(EXPR faults "${faults} + 1")
      elseif(NOT folder IN_LIST allowed)
        file(RELATIVE_PATH shown ${ZEL_SOURCE_DIR} ${file})
        list(JOIN allowed ", " listed)
        message(SEND_ERROR "${shown} includes \"${header}\": ${area} may use only ${listed}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the layering in CMakeLists.txt")
endif()
