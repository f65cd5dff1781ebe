# Fails when the program given as TOOL loads Qt Widgets or Qt PrintSupport: the headless tool and
# the layers it links (platform, model, simulation, document, render) must run without them.
execute_process(COMMAND ldd ${TOOL} OUTPUT_VARIABLE libraries ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${TOOL} failed: ${problem}")
endif()
string(REGEX MATCHALL "libQt6(Widgets|PrintSupport)[^ ]*" found "${libraries}")
if(found)
  message(FATAL_ERROR "${TOOL} links ${found}")
endif()
message(STATUS "${TOOL} links no Qt Widgets or PrintSupport")
