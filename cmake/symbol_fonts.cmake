# The icon fonts: static instances (outlined, filled, and the sharp back arrow) made at build
# time from the variable Material Symbols fonts that scripts/setup installs, embedded in the
# App library under qrc:/fonts/. Without the fonts or fontTools the build goes on without
# icons and says so.
set(SORVELLA_SYMBOLS_DIR "" CACHE PATH "Folder holding material-symbols-outlined.woff2 and material-symbols-sharp.woff2")

set(_symbols_dir "${SORVELLA_SYMBOLS_DIR}")
if(NOT _symbols_dir)
  set(_candidates /usr/local/lib/node_modules/material-symbols /usr/lib/node_modules/material-symbols)
  find_program(SORVELLA_NPM npm)
  if(SORVELLA_NPM)
    execute_process(COMMAND ${SORVELLA_NPM} root -g OUTPUT_VARIABLE _npm_root
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET TIMEOUT 30)
    if(_npm_root)
      list(PREPEND _candidates ${_npm_root}/material-symbols)
    endif()
  endif()
  foreach(c ${_candidates})
    if(EXISTS ${c}/material-symbols-outlined.woff2 AND EXISTS ${c}/material-symbols-sharp.woff2)
      set(_symbols_dir ${c})
      break()
    endif()
  endforeach()
endif()

set(_font_python "")
foreach(py /usr/bin/python3 python3)
  find_program(_py_path ${py} NO_CACHE)
  if(_py_path)
    execute_process(COMMAND ${_py_path} -c "import fontTools.varLib.instancer, brotli"
      RESULT_VARIABLE _py_ok OUTPUT_QUIET ERROR_QUIET)
    if(_py_ok EQUAL 0)
      set(_font_python ${_py_path})
      break()
    endif()
  endif()
  unset(_py_path)
endforeach()

if(_symbols_dir AND _font_python)
  set(_fonts_out ${CMAKE_BINARY_DIR}/fonts)
  file(MAKE_DIRECTORY ${_fonts_out})
  set(_script ${CMAKE_SOURCE_DIR}/cmake/make_symbol_fonts.py)
  set(_outlined0 ${_fonts_out}/MaterialSymbolsOutlined-Fill0.ttf)
  set(_outlined1 ${_fonts_out}/MaterialSymbolsOutlined-Fill1.ttf)
  # The other weights that icons ask for (light and bold outlines, the heaviest filled glyphs).
  set(_outlined0w200 ${_fonts_out}/MaterialSymbolsOutlined-Fill0-W200.ttf)
  set(_outlined0w700 ${_fonts_out}/MaterialSymbolsOutlined-Fill0-W700.ttf)
  set(_outlined1w900 ${_fonts_out}/MaterialSymbolsOutlined-Fill1-W900.ttf)
  set(_sharp ${_fonts_out}/MaterialSymbolsSharp-Fill0-W600.ttf)
  add_custom_command(OUTPUT ${_outlined0} ${_outlined1} ${_outlined0w200} ${_outlined0w700} ${_outlined1w900}
    COMMAND ${_font_python} ${_script} ${_symbols_dir}/material-symbols-outlined.woff2
      ${_outlined0} 0 400 ${_outlined1} 1 400 ${_outlined0w200} 0 200 ${_outlined0w700} 0 700
      ${_outlined1w900} 1 900
    DEPENDS ${_script} ${_symbols_dir}/material-symbols-outlined.woff2
    COMMENT "Making static Material Symbols Outlined fonts" VERBATIM)
  add_custom_command(OUTPUT ${_sharp}
    COMMAND ${_font_python} ${_script} ${_symbols_dir}/material-symbols-sharp.woff2 ${_sharp} 0 600
    DEPENDS ${_script} ${_symbols_dir}/material-symbols-sharp.woff2
    COMMENT "Making a static Material Symbols Sharp font" VERBATIM)
  foreach(f ${_outlined0} ${_outlined1} ${_outlined0w200} ${_outlined0w700} ${_outlined1w900} ${_sharp})
    get_filename_component(_name ${f} NAME)
    set_source_files_properties(${f} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS ${_name})
  endforeach()
  # Stored uncompressed, so that the theme hands the font database the mapped bytes themselves.
  qt_add_resources(sorvella_app "sorvella_symbols" PREFIX "/fonts" BIG_RESOURCES OPTIONS --no-compress
    FILES ${_outlined0} ${_outlined1} ${_outlined0w200} ${_outlined0w700} ${_outlined1w900} ${_sharp})
  target_compile_definitions(sorvella_app PRIVATE SORVELLA_HAVE_SYMBOL_FONTS=1)
else()
  message(WARNING "Material Symbols fonts or fontTools not found (run scripts/setup): building without icons")
endif()
