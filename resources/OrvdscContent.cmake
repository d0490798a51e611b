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

set(ORVDSC_CONTENT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVDSC_GENERATED_CONTENT_DIR ${CMAKE_BINARY_DIR}/resources/generated)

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
  if(NOT A_STRINGS)
    set(A_STRINGS ${ORVDSC_CONTENT_DIR}/strings/shipping.strings)
  endif()
  set(gen ${ORVDSC_GENERATED_CONTENT_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(args --output ${out} --variant ${A_VARIANT} --strings ${A_STRINGS}
    --resource CONTENT ROOT ${ORVDSC_CONTENT_DIR}/pages/root.html
    --text MIME ROOT text/html
    --resource CONTENT LIB.NOTFOUND ${ORVDSC_CONTENT_DIR}/pages/notfound.html
    --text MIME LIB.NOTFOUND text/html
    --resource CONTENT LIB.SPINNER ${gen}/spinner.gif
    --text MIME LIB.SPINNER image/gif
    --list LIST SCHEME http,https
    --resource TEMPLATE BODY ${gen}/body.tmplc
    --resource TEXT ABOUT ${ORVDSC_CONTENT_DIR}/about/about.txt
    --resource WAVE 1 ${gen}/tick.wav
    --resource ICON 1 ${gen}/icon.png)
  set(inputs ${A_STRINGS} ${ORVDSC_CONTENT_DIR}/pages/root.html
    ${ORVDSC_CONTENT_DIR}/pages/notfound.html ${ORVDSC_CONTENT_DIR}/about/about.txt
    ${gen}/spinner.gif ${gen}/body.tmplc ${gen}/tick.wav ${gen}/icon.png)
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
  add_custom_command(OUTPUT ${out}
    COMMAND ${ORVDSC_EMBED_TOOL} ${args}
    DEPENDS ${ORVDSC_EMBED_TOOL} orvdsc_generated_content ${inputs}
    COMMENT "Embedding the ${A_VARIANT} content"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${ORVDSC_SOURCE_ROOT}/src)
endfunction()
