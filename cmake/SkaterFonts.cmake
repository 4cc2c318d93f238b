# The fonts as the browser build ships them: cut down with fontTools'
# pyftsubset to the characters of assets/fonts/glyphs.txt, their hinting,
# their layout tables (kerning, substitutions) and the regular face's maths
# layout dropped (stb_truetype reads no hinting, and the engine asks for no
# kerning and sets no formulas) and their name table
# (copyright and licence) kept whole, beside the licence and authors files. Target
# `shipped_fonts` makes them in ${SKATER_SHIPPED_ASSETS}/fonts; the web build
# preloads them in place of the full fonts, and the native font and render
# tests check that they still hold every character the game shows.
find_program(SKATER_PYFTSUBSET pyftsubset)
set(SKATER_SHIPPED_ASSETS "${CMAKE_BINARY_DIR}/shipped-assets")

if(NOT SKATER_PYFTSUBSET)
  message(STATUS "fonts: no pyftsubset (Debian's fonttools); the fonts are not cut down and their tests not built")
  return()
endif()

set(_fonts_in "${PROJECT_SOURCE_DIR}/assets/fonts")
set(_fonts_out "${SKATER_SHIPPED_ASSETS}/fonts")
set(_glyphs "${_fonts_in}/glyphs.txt")
set(_shipped "")
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${_fonts_out}/${font}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_fonts_out}
    COMMAND ${SKATER_PYFTSUBSET} ${_fonts_in}/${font} --unicodes-file=${_glyphs} --no-hinting --notdef-outline
            --drop-tables+=FFTM,GPOS,GSUB,GDEF,kern,MATH
            "--name-IDs=*" "--name-languages=*" --output-file=${_fonts_out}/${font}
    DEPENDS ${_fonts_in}/${font} ${_glyphs}
    COMMENT "Cutting ${font} down to the characters of glyphs.txt"
    VERBATIM)
  list(APPEND _shipped ${_fonts_out}/${font})
endforeach()
foreach(text LICENSE-DejaVu.txt AUTHORS-DejaVu.txt)
  add_custom_command(OUTPUT ${_fonts_out}/${text}
    COMMAND ${CMAKE_COMMAND} -E copy ${_fonts_in}/${text} ${_fonts_out}/${text}
    DEPENDS ${_fonts_in}/${text}
    VERBATIM)
  list(APPEND _shipped ${_fonts_out}/${text})
endforeach()
add_custom_target(shipped_fonts ALL DEPENDS ${_shipped})
set(SKATER_SHIPPED_FONT_FILES ${_shipped})
