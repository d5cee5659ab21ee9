# The layers' include arrows, enforced by the include path. An include names
# its folder ("serial/TComPort.h"), and no target sees the tree's root: each
# folder is reachable only through a directory of symbolic links in the build
# tree, so a target can include exactly the folders it was given.
#
#   vorlix_library_includes(<target> [NAME <name>])
#       The library in the current source folder exports that folder's
#       top-level headers (one link per header, under
#       ${CMAKE_BINARY_DIR}/include/) as its PUBLIC include directory; its own
#       sources also see the platform subfolders (posix/, win/, qt/) through a
#       PRIVATE directory that links the whole folder. <name> is how includes
#       name the folder, by default its path below the root ("tools/pty"). A
#       dependent sees the folders of the libraries it links, and those of
#       their PUBLIC links (the ones whose headers their own headers include).
#
#   vorlix_private_includes(<target> <folder>...)
#       Gives a test or tool the whole of each folder (a path below the root,
#       named by its includes the same way): a test folder's own headers, or a
#       library's platform part that a test of that library tests directly.
#
# New headers are found when CMake next configures: the header lists are
# globbed with CONFIGURE_DEPENDS, so the build re-runs CMake when one is added
# or removed.

# The include directory that links <dir>'s top-level headers as <name>/<header>.
function(vorlix_folder_headers name dir outVar)
  string(REPLACE "/" "_" key "${name}")
  set(includeDir ${CMAKE_BINARY_DIR}/include/${key})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.h)
  # Made afresh on every configure, so a removed header loses its link.
  file(REMOVE_RECURSE ${includeDir})
  file(MAKE_DIRECTORY ${includeDir}/${name})
  foreach(header ${headers})
    file(CREATE_LINK ${dir}/${header} ${includeDir}/${name}/${header} SYMBOLIC)
  endforeach()
  set(${outVar} ${includeDir} PARENT_SCOPE)
endfunction()

# The include directory that links the whole of <dir> as <name>.
function(vorlix_folder_whole name dir outVar)
  string(REPLACE "/" "_" key "${name}")
  set(includeDir ${CMAKE_BINARY_DIR}/include-whole/${key})
  get_filename_component(linkParent ${includeDir}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${linkParent})
  file(CREATE_LINK ${dir} ${includeDir}/${name} SYMBOLIC)
  set(${outVar} ${includeDir} PARENT_SCOPE)
endfunction()

function(vorlix_library_includes target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME" "")
  set(name ${arg_NAME})
  if(NOT name)
    file(RELATIVE_PATH name ${VORLIX_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  vorlix_folder_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR} publicDir)
  vorlix_folder_whole(${name} ${CMAKE_CURRENT_SOURCE_DIR} privateDir)
  target_include_directories(${target} PUBLIC ${publicDir} PRIVATE ${privateDir})
endfunction()

function(vorlix_private_includes target)
  foreach(folder ${ARGN})
    vorlix_folder_whole(${folder} ${VORLIX_ROOT}/${folder} wholeDir)
    target_include_directories(${target} PRIVATE ${wholeDir})
  endforeach()
endfunction()

# Fails the configure when a target of <dir> or below sees the tree's root (or
# tools/ or tests/, which hold several folders) as an include directory: that
# would give it every folder and undo the arrows.
function(vorlix_check_no_root dir)
  set(roots ${VORLIX_ROOT} ${VORLIX_ROOT}/ ${VORLIX_ROOT}/tools ${VORLIX_ROOT}/tests)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${target} ${property})
      foreach(includeDir ${dirs})
        if(includeDir IN_LIST roots)
          message(FATAL_ERROR "${target} has ${includeDir} in its ${property}: "
            "no target sees the tree's root; use vorlix_library_includes or "
            "vorlix_private_includes (cmake/Layers.cmake)")
        endif()
      endforeach()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vorlix_check_no_root(${subdir})
  endforeach()
endfunction()
