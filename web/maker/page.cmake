# yolka-maker.html in the build folder's top: the card maker as one file (assemble-page.mjs), with the
# greeting's page as its template, the drawing code and the player for the preview, and the card
# generator (tools/card in WebAssembly) for the cards.
if(NOT YOLKA_CARD_DATA OR NOT TARGET yolka_greeting OR NOT TARGET yolka_card_generator)
  return()
endif()
set(YOLKA_WINDOWS_ZIP "" CACHE FILEPATH "The greeting's Windows zip, to carry inside the maker (empty: not carried)")
set(maker_parts page.html page.js assemble-page.mjs)
list(TRANSFORM maker_parts PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
file(GLOB maker_licences ${PROJECT_SOURCE_DIR}/assets/licenses/*.txt)
set(generator_glue $<TARGET_FILE:yolka_card_generator>)
add_custom_command(OUTPUT ${YOLKA_WEB_OUT}/yolka-maker.html
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/assemble-page.mjs ${YOLKA_WEB_OUT}/yolka-maker.html
          ${YOLKA_WEB_OUT}/yolka.html
          $<TARGET_FILE:yolka_greeting> $<TARGET_FILE_DIR:yolka_greeting>/yolka-greeting.wasm
          ${YOLKA_WEB_OUT}/yolka.mjs ${YOLKA_WEB_OUT}/yolka.wasm
          ${generator_glue} $<TARGET_FILE_DIR:yolka_card_generator>/yolka-card-generator.wasm
          ${YOLKA_CARD_DATA} ${PROJECT_SOURCE_DIR}/assets/licenses ${YOLKA_WINDOWS_ZIP}
  DEPENDS yolka_card yolka_card_generator ${maker_parts} ${maker_licences} ${PROJECT_SOURCE_DIR}/LICENSE
          ${YOLKA_WINDOWS_ZIP}
  COMMENT "Assembling yolka-maker.html")
add_custom_target(yolka_maker ALL DEPENDS ${YOLKA_WEB_OUT}/yolka-maker.html)
