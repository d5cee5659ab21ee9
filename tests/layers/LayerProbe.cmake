# One include across one arrow, compiled the way the including library's own
# sources are: with the include directories the build gives that library.
#   cmake -DCXX=<compiler> -DSTD=<flag> -DINCLUDES=<dir>|<dir>... -DROOT=<tree>
#         -DHEADER=<folder/header.h> -DEXPECT=<allowed|forbidden> -DWORK=<dir>
#         -P LayerProbe.cmake
# allowed: the include compiles. forbidden: the compiler stops at the probe's
# own include line with exactly that header not found; any other failure (a
# header found but broken, a header further down missing) fails the probe, so
# it proves the path and nothing else blocked the include.
foreach(var CXX STD ROOT HEADER EXPECT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LayerProbe.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS ${ROOT}/${HEADER})
  message(FATAL_ERROR "${HEADER} is not in the tree: the probe would prove nothing")
endif()

file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags)
foreach(dir ${dirs})
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${CXX} ${STD} -fsyntax-only ${flags} probe.cpp
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(EXPECT STREQUAL "allowed")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "allowed include of ${HEADER} does not compile:\n${out}")
  endif()
  message(STATUS "${HEADER}: compiles, as allowed")
elseif(EXPECT STREQUAL "forbidden")
  # GCC: "probe.cpp:1:10: fatal error: a/b.h: No such file or directory"
  # Clang: "probe.cpp:1:10: fatal error: 'a/b.h' file not found"
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" headerPattern "${HEADER}")
  set(notFound "probe\\.cpp:1:[0-9]+: fatal error: '?${headerPattern}'?:? (No such file or directory|file not found)")
  if(rc EQUAL 0)
    message(FATAL_ERROR "forbidden include of ${HEADER} compiles")
  elseif(NOT out MATCHES "${notFound}")
    message(FATAL_ERROR "forbidden include of ${HEADER} failed for another reason:\n${out}")
  endif()
  message(STATUS "${HEADER}: not found, as forbidden")
else()
  message(FATAL_ERROR "EXPECT is allowed or forbidden, not '${EXPECT}'")
endif()
