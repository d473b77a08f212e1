# cmake -DRAVLIN=path -DSOURCE=examples/<name>.asm -DWORK=dir [-DEMULATOR=wine] -P deterministic.cmake
#
# EMULATOR, when given, runs a cross-built ravlin (wine for Windows).
# Assembles one source twice, each time in a fresh directory, with the full
# listing and the symbol table, once with S-records and once with Intel HEX,
# and fails unless both runs wrote byte-identical files, the same messages
# and the same exit status.
foreach(var RAVLIN SOURCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "deterministic.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(name ${SOURCE} NAME_WE)
set(outputs ${name}.LST ${name}.HEX ${name}-i.LST ${name}-i.HEX)

foreach(run first second)
  set(dir ${WORK}/${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  configure_file(${SOURCE} ${dir}/${name}.asm COPYONLY)
  execute_process(COMMAND ${EMULATOR} ${RAVLIN} ${name}.asm -f -s
                  WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE status_s OUTPUT_VARIABLE out_s ERROR_VARIABLE err_s)
  execute_process(COMMAND ${EMULATOR} ${RAVLIN} ${name}.asm -f -s -i c=${name}-i.HEX l=${name}-i.LST
                  WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE status_i OUTPUT_VARIABLE out_i ERROR_VARIABLE err_i)
  set(${run}_messages "${status_s}|${out_s}|${err_s}|${status_i}|${out_i}|${err_i}")
  foreach(output ${outputs})
    if(NOT EXISTS ${dir}/${output})
      message(FATAL_ERROR "${run} run wrote no ${output}")
    endif()
    file(READ ${dir}/${output} ${run}_${output} HEX)
    if("${${run}_${output}}" STREQUAL "")
      message(FATAL_ERROR "${run} run wrote an empty ${output}")
    endif()
  endforeach()
endforeach()

if(NOT first_messages STREQUAL second_messages)
  message(FATAL_ERROR "the runs differ in status or messages:\n${first_messages}\n${second_messages}")
endif()
foreach(output ${outputs})
  if(NOT first_${output} STREQUAL second_${output})
    message(FATAL_ERROR "the two runs wrote different ${output} (see ${WORK})")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${name}: two runs wrote identical ${outputs}")
