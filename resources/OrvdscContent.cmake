# orvdsc_content_library(<target> VARIANT <name>
#     [STRINGS <file>]                  string table (default: the shipping table)
#     [SET_STRINGS <id>=<text> ...]     add or replace entries; "<id>=" removes one
#     [RESOURCES <TYPE> <NAME> <file> ...]
#     [TEXTS <TYPE> <NAME> <text> ...]  a resource holding the text's bytes
#     [LISTS <TYPE> <NAME> <a,b,...> ...]  NUL-ended items, as LIST SCHEME and LIST CLASS
#     [REMOVE <TYPE> <NAME> ...]
#     [DISCOVERY <key>=<value> ...])    built-in discovery defaults of the variant: query-port,
#                                       response-port, option (repeatable), query-address,
#                                       buffer-size, query-interval, expiry-seconds
#
# A static library that defines GetProgramContent() with the shipping content changed as
# given. A program links orvdsc_client and exactly one content library. Usable from any
# directory; the generated inputs come from the target orvdsc_generated_content (resources/).
#
# On Windows the same content also becomes the module's resources: a resource script of it,
# compiled by windres together with the manifest, the version record, the menu, the keyboard
# commands and the About box (windows/program.rc.in), is linked into every executable that
# links the library. There the About text is an RTF document (RTF ABOUT), icon 1 is an icon
# file, and strings 4 and 5 name the browser component of Windows.

set(ORVDSC_CONTENT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVDSC_GENERATED_CONTENT_DIR ${CMAKE_BINARY_DIR}/resources/generated)
if(WIN32)
  set(ORVDSC_PROGRAM_RC ${CMAKE_BINARY_DIR}/resources/windows/program.rc)
  set(ORVDSC_MANIFEST ${CMAKE_BINARY_DIR}/resources/windows/orvdsc.manifest)
  set(ORVDSC_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  configure_file(${ORVDSC_CONTENT_DIR}/windows/orvdsc.manifest ${ORVDSC_MANIFEST} @ONLY)
  configure_file(${ORVDSC_CONTENT_DIR}/windows/program.rc.in ${ORVDSC_PROGRAM_RC} @ONLY)
endif()

# What every test variant shares. Discovery over loopback only (queries to 127.0.0.1:41176,
# answers at 41175, the socket bound to loopback), so that no test build ever sends to the
# network; a short expiry and query interval (strings 21, 22) and a not-found wait of 20 seconds
# (string 19) keep tests quick.
set(ORVDSC_LOOPBACK_DISCOVERY DISCOVERY query-address=127.0.0.1 query-port=41176
  response-port=41175 option=bind:127.0.0.1)
set(ORVDSC_QUICK_STRINGS 19=20 21=1 22=6)

function(orvdsc_content_library target)
  cmake_parse_arguments(A "" "VARIANT;STRINGS"
    "SET_STRINGS;RESOURCES;TEXTS;LISTS;REMOVE;DISCOVERY" ${ARGN})
  if(NOT A_VARIANT)
    message(FATAL_ERROR "orvdsc_content_library(${target}): VARIANT is required")
  endif()
  # Directory variables of the including directory are not seen from other directories.
  set(ORVDSC_CONTENT_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  if(NOT A_STRINGS)
    set(A_STRINGS ${ORVDSC_CONTENT_DIR}/strings/shipping.strings)
  endif()
  set(gen ${CMAKE_BINARY_DIR}/resources/generated)
  set(ORVDSC_PROGRAM_RC ${CMAKE_BINARY_DIR}/resources/windows/program.rc)
  set(ORVDSC_MANIFEST ${CMAKE_BINARY_DIR}/resources/windows/orvdsc.manifest)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(script "")
  set(args --output ${out} --variant ${A_VARIANT} --strings ${A_STRINGS})
  set(inputs ${A_STRINGS} ${ORVDSC_CONTENT_DIR}/pages/root.html
    ${ORVDSC_CONTENT_DIR}/pages/notfound.html ${ORVDSC_CONTENT_DIR}/about/about.txt
    ${gen}/spinner.gif ${gen}/body.tmplc ${gen}/tick.wav)
  if(WIN32)
    set(strings_windows ${ORVDSC_CONTENT_DIR}/strings/windows.strings)
    set(icon ${ORVDSC_CONTENT_DIR}/icons/orvdsc.ico)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    list(APPEND args --strings ${strings_windows} --rc ${script} --rc-include ${ORVDSC_PROGRAM_RC})
    list(APPEND inputs ${strings_windows} ${icon} ${ORVDSC_PROGRAM_RC} ${ORVDSC_MANIFEST})
    set(about --rtf RTF ABOUT)
  else()
    set(icon ${gen}/icon.png)
    list(APPEND inputs ${icon})
    set(about --resource TEXT ABOUT)
  endif()
  list(APPEND args
    --resource CONTENT ROOT ${ORVDSC_CONTENT_DIR}/pages/root.html
    --wide-text MIME ROOT text/html
    --resource CONTENT LIB.NOTFOUND ${ORVDSC_CONTENT_DIR}/pages/notfound.html
    --wide-text MIME LIB.NOTFOUND text/html
    --resource CONTENT LIB.SPINNER ${gen}/spinner.gif
    --wide-text MIME LIB.SPINNER image/gif
    --list LIST SCHEME http,https
    --resource TEMPLATE BODY ${gen}/body.tmplc
    ${about} ${ORVDSC_CONTENT_DIR}/about/about.txt
    --resource WAVE 1 ${gen}/tick.wav
    --resource ICON 1 ${icon})
  foreach(s IN LISTS A_SET_STRINGS)
    list(APPEND args --string ${s})
  endforeach()
  foreach(kind RESOURCES TEXTS LISTS)
    set(values ${A_${kind}})
    list(LENGTH values n)
    math(EXPR rest "${n} % 3")
    if(NOT rest EQUAL 0)
      message(FATAL_ERROR "orvdsc_content_library(${target}): ${kind} takes triples")
    endif()
    string(TOLOWER ${kind} option)
    string(REGEX REPLACE "s$" "" option ${option})
    while(values)
      list(POP_FRONT values type name value)
      list(APPEND args --${option} ${type} ${name} ${value})
      if(kind STREQUAL "RESOURCES")
        list(APPEND inputs ${value})
      endif()
    endwhile()
  endforeach()
  set(values ${A_REMOVE})
  while(values)
    list(POP_FRONT values type name)
    list(APPEND args --remove ${type} ${name})
  endwhile()
  foreach(d IN LISTS A_DISCOVERY)
    list(APPEND args --discovery ${d})
  endforeach()
  add_custom_command(OUTPUT ${out} ${script}
    COMMAND ${ORVDSC_EMBED_TOOL} ${args}
    DEPENDS ${ORVDSC_EMBED_TOOL} orvdsc_generated_content ${inputs}
    COMMENT "Embedding the ${A_VARIANT} content"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${ORVDSC_SOURCE_ROOT}/src)
  if(WIN32)
    # Resource objects define no symbol, so a static library would never hand them to the
    # linker: every executable that links the content gets the compiled script itself.
    add_library(${target}_resources OBJECT ${script})
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
  endif()
endfunction()
