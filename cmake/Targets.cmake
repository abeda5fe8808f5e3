# Libraries and programs of the tree, for the main build and the product's own
# (product/payload). PALLIMER_SOURCE_ROOT is the tree's root.
#
# pallimer_include_root(TARGET PUBLIC|PRIVATE): the target's include path is a folder of
# its own holding links to the headers beside its sources, at their places in the tree
# ("platform/win/files/Machine.h"), not the whole source tree: a file sees the headers of
# its own target and of the targets it links, and the compiler refuses the others.
# PALLIMER_SOURCE_ROOT is the tree's root.
include_guard(GLOBAL)

function(pallimer_include_root target scope)
  get_target_property(sources ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(inc ${CMAKE_BINARY_DIR}/include/${target})
  set(dirs)
  foreach(src ${sources})
    if(src MATCHES "^\\$<")
      continue()  # a generator expression (the objects of another library)
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${srcdir}/${src})
    endif()
    get_filename_component(d ${src} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    string(FIND "${d}/" "${CMAKE_BINARY_DIR}/" inBuild)
    file(RELATIVE_PATH rel ${PALLIMER_SOURCE_ROOT} ${d})
    if(inBuild EQUAL 0 OR rel MATCHES "^\\.\\.")
      continue()  # generated sources
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${d}/*.h)
    foreach(h ${headers})
      get_filename_component(n ${h} NAME)
      file(MAKE_DIRECTORY ${inc}/${rel})
      file(CREATE_LINK ${h} ${inc}/${rel}/${n} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} ${scope} ${inc})
endfunction()

# pallimer_library(NAME SOURCES... DEPS ...): a static library whose headers are
# included as "folder/File.h"; its users see its headers and those of its DEPS, not the
# whole tree.
function(pallimer_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  pallimer_include_root(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# pallimer_program(NAME SOURCES... DEPS ...): an executable that sees its own headers and
# those of the libraries it links.
function(pallimer_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  pallimer_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
