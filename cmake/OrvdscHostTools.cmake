# The build tools that run during the build: the template compiler, the content embedder and
# the spinner and sound generators. Each is named by a variable that build rules use in COMMAND
# and DEPENDS:
#   ORVDSC_TMPLC_TOOL  ORVDSC_EMBED_TOOL  ORVDSC_SPINNER_TOOL  ORVDSC_TICK_TOOL
#
# A native build runs its own targets (orvdsc-tmplc, orvdsc-embed, ...). A cross build cannot
# run what it compiles, so it builds the same tools from the same sources for the build machine,
# in a native tree of its own (host-tools/ inside the build directory), and runs those; they
# are imported here as orvdsc_host::* executables that depend on that native build.
include_guard(GLOBAL)

if(NOT CMAKE_CROSSCOMPILING)
  set(ORVDSC_TMPLC_TOOL orvdsc-tmplc)
  set(ORVDSC_EMBED_TOOL orvdsc-embed)
  set(ORVDSC_SPINNER_TOOL orvdsc-gen-spinner)
  set(ORVDSC_TICK_TOOL orvdsc-gen-tick)
  return()
endif()

include(ExternalProject)
set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
# role, target in the native tree, its path there
set(host_tools
  TMPLC orvdsc-tmplc ${host_dir}/bin/orvdsc-tmplc
  EMBED orvdsc-embed ${host_dir}/resources/tools/orvdsc-embed
  SPINNER orvdsc-gen-spinner ${host_dir}/resources/tools/orvdsc-gen-spinner
  TICK orvdsc-gen-tick ${host_dir}/resources/tools/orvdsc-gen-tick)

set(targets "")
set(paths "")
set(rest ${host_tools})
while(rest)
  list(POP_FRONT rest role target path)
  list(APPEND targets ${target})
  list(APPEND paths ${path})
endwhile()

# The native tree is configured without a toolchain file, so it uses the build machine's
# compiler; only the tools are built in it. BUILD_ALWAYS lets its own Ninja decide what is stale.
ExternalProject_Add(orvdsc_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${host_dir}
  CMAKE_ARGS -DORVDSC_TESTS=OFF -DORVDSC_BENCH=OFF -DORVDSC_GUI=OFF
    -DORVDSC_WERROR=${ORVDSC_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${targets}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${paths}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

set(rest ${host_tools})
while(rest)
  list(POP_FRONT rest role target path)
  string(TOLOWER ${role} name)
  add_executable(orvdsc_host::${name} IMPORTED GLOBAL)
  set_target_properties(orvdsc_host::${name} PROPERTIES IMPORTED_LOCATION ${path})
  add_dependencies(orvdsc_host::${name} orvdsc_host_tools)
  set(ORVDSC_${role}_TOOL orvdsc_host::${name})
endwhile()
