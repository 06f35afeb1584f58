# cmake -DSOURCE=<file> -DDESTINATION=<file> -P CopyIfAbsent.cmake
# Copies the delivered data file into place only where none exists yet: the file there
# holds the operator's data and is never overwritten.
if(NOT EXISTS "${DESTINATION}")
    get_filename_component(folder "${DESTINATION}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}")
    message(STATUS "Placed the empty data file: ${DESTINATION}")
endif()
