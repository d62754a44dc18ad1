# Makes the manual page PAGE (and PAGE.gz) of PROGRAM from what `PROGRAM --help` prints, with the
# generator GENERATOR. Run at build time: cmake -DPROGRAM=... -DNAME=... -DGENERATOR=... -DDATE=...
# -DSEE_ALSO=a(1),b(1) -DPAGE=... -P make_man_page.cmake
foreach(var PROGRAM NAME GENERATOR PAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_man_page.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR version STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --version failed (${status})")
endif()
file(WRITE ${PAGE}.help "${help}")

set(see_also_args)
if(SEE_ALSO)
  string(REPLACE "," ";" refs "${SEE_ALSO}")
  foreach(ref IN LISTS refs)
    list(APPEND see_also_args --see-also ${ref})
  endforeach()
endif()
execute_process(COMMAND ${GENERATOR} --program ${NAME} --section 1 --source ${version} --date "${DATE}"
                        ${see_also_args} --input ${PAGE}.help --output ${PAGE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the manual page of ${NAME} could not be made")
endif()
# Debian ships manual pages compressed; -n keeps the archive free of the build's time and name.
execute_process(COMMAND gzip -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${PAGE} failed")
endif()
