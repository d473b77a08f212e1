# cmake -DSOURCE=examples/<name>.asm -DCASES=tests/golden/cases -P golden_copy.cmake
#
# Every example has two golden cases, example_<name>_listing and
# example_<name>_intel, each with a copy of the source; the copies must be
# the example byte for byte, or the cases test an older program.
foreach(var SOURCE CASES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "golden_copy.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(name ${SOURCE} NAME_WE)
file(READ ${SOURCE} wanted HEX)
foreach(kind listing intel)
  set(copy ${CASES}/example_${name}_${kind}/${name}.asm)
  if(NOT EXISTS ${copy})
    message(FATAL_ERROR "${copy} is missing: run python3 tests/examples/make_expected.py")
  endif()
  file(READ ${copy} found HEX)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "${copy} differs from ${SOURCE}: run python3 tests/examples/make_expected.py")
  endif()
endforeach()
