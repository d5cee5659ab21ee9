# The clipboard has one home: no source of the program outside clipboard/
# touches a platform's clipboard, neither by its header (Qt's QClipboard,
# the X11 protocol of xcb) nor by the Windows clipboard calls.
#   cmake -DROOT=<tree> -P ClipboardHome.cmake
# Fails, naming each file and what it uses, when one does. The folders are
# the program's (tests, benchmarks and tools drive and read the clipboard).
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "ClipboardHome.cmake needs -DROOT=...")
endif()
set(folders app ui terminal console serial text report)
set(platform "#include <QClipboard>|#include <xcb/|(Open|Close|Empty)Clipboard *\\(|(Set|Get)ClipboardData *\\(|::clipboard *\\(")
set(found)
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(READ ${source} content)
    string(REGEX MATCHALL "${platform}" uses "${content}")
    if(uses)
      file(RELATIVE_PATH name ${ROOT} ${source})
      list(JOIN uses ", " uses)
      list(APPEND found "${name}: ${uses}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "the platform's clipboard outside clipboard/:\n  ${text}")
endif()
message(STATUS "no source outside clipboard/ touches a platform's clipboard")
