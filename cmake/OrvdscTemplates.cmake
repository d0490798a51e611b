# Compiling template sources at build time with orvdsc-tmplc.
#
# orvdsc_compile_template(<target> SOURCE <src> OUTPUT <out>)
#   Adds a custom command that runs `orvdsc-tmplc compile <src> -o <out>` (the build machine's
#   compiler, ORVDSC_TMPLC_TOOL) whenever the source or the compiler changes, and a target <target> (built by default) that depends on <out>.
#   Consumers that embed <out> add a dependency on <target>. The compiler writes <out> only when
#   the source compiles, so a failed build never leaves a stale or partial file behind.
include_guard(GLOBAL)

function(orvdsc_compile_template target)
  cmake_parse_arguments(A "" "SOURCE;OUTPUT" "" ${ARGN})
  if(NOT A_SOURCE OR NOT A_OUTPUT)
    message(FATAL_ERROR "orvdsc_compile_template(${target}) needs SOURCE and OUTPUT")
  endif()
  if(NOT ORVDSC_TMPLC_TOOL OR NOT TARGET ${ORVDSC_TMPLC_TOOL})
    message(FATAL_ERROR "orvdsc_compile_template(${target}) needs the template compiler's target")
  endif()
  get_filename_component(source "${A_SOURCE}" ABSOLUTE)
  get_filename_component(output "${A_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output_dir "${output}" DIRECTORY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${output_dir}"
    COMMAND $<TARGET_FILE:${ORVDSC_TMPLC_TOOL}> compile "${source}" -o "${output}"
    DEPENDS "${source}" ${ORVDSC_TMPLC_TOOL}
    COMMENT "Compiling template ${A_SOURCE}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
