# tessaly_embed_section(<target> <section> <file> <symbol>): puts a file into a section of
# the executable, between the symbols <symbol> and <symbol>_end. The section is kept
# (flag R) even where the program itself never reads it and unused sections are dropped.
function(tessaly_embed_section target section file symbol)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}.cpp)
  string(REPLACE "\\" "\\\\" path "${file}")
  string(REPLACE "\"" "\\\"" path "${path}")
  file(GENERATE OUTPUT ${src} CONTENT "// Generated: ${file} in the section ${section}.
__asm__(
    \".pushsection ${section},\\\"aR\\\"\\n\"
    \".balign 16\\n\"
    \".globl ${symbol}\\n\"
    \".hidden ${symbol}\\n\"
    \"${symbol}:\\n\"
    \".incbin \\\"${path}\\\"\\n\"
    \".globl ${symbol}_end\\n\"
    \".hidden ${symbol}_end\\n\"
    \"${symbol}_end:\\n\"
    \".popsection\\n\");
")
  target_sources(${target} PRIVATE ${src})
  # The compiler does not see the .incbin input: rebuild when the file changes.
  set_source_files_properties(${src} PROPERTIES OBJECT_DEPENDS ${file} GENERATED ON)
endfunction()

# tessaly_embed_icon(<target> <png>): puts the PNG file into the executable's section
# ".icon", where the desktop's menu entries find a program's icon, and gives the
# program the symbols tessaly_icon_png / tessaly_icon_png_end to show it itself.
function(tessaly_embed_icon target png)
  tessaly_embed_section(${target} .icon ${png} tessaly_icon_png)
endfunction()
