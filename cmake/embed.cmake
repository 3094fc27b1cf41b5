# lumo_embed(<target> <symbol> <file> [DEPENDS <targets>...])
# Adds a small assembler file that carries <file> byte for byte between the
# symbols <symbol>_begin and <symbol>_end (read-only data), so a program can
# hold a file without reading it from disk. The object is rebuilt whenever the
# file changes.
function(lumo_embed target symbol file)
  cmake_parse_arguments(EMBED "" "" "DEPENDS" ${ARGN})
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  if(WIN32)
    set(section ".section .rdata,\"dr\"")
  else()
    set(section ".section .rodata")
  endif()
  file(WRITE "${asm}.in"
"${section}
.balign 16
.global ${symbol}_begin
.global ${symbol}_end
${symbol}_begin:
.incbin \"${file}\"
${symbol}_end:
.byte 0
")
  if(NOT WIN32)
    file(APPEND "${asm}.in" ".section .note.GNU-stack,\"\",@progbits\n")
  endif()
  configure_file("${asm}.in" "${asm}" COPYONLY)
  target_sources(${target} PRIVATE "${asm}")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  if(EMBED_DEPENDS)
    add_dependencies(${target} ${EMBED_DEPENDS})
  endif()
endfunction()
