# yolka-maker.html in the build folder's top: the card maker's page as one file
# (assemble-page.mjs), with the greeting's page as its template, the drawing code and the player for
# the preview, and the card generator (yolka-maker-core.mjs and .wasm, above) for the cards.
# Included by this folder's CMakeLists.txt once the generator is there.
if(NOT TARGET yolka_greeting OR NOT TARGET yolka_card)
  return()
endif()
set(YOLKA_WINDOWS_ZIP "" CACHE FILEPATH "The greeting's Windows zip, to carry inside the maker (empty: not carried)")
set(page_parts page.html page.js assemble-page.mjs)
list(TRANSFORM page_parts PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_custom_command(OUTPUT ${YOLKA_WEB_OUT}/yolka-maker.html
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/assemble-page.mjs ${YOLKA_WEB_OUT}/yolka-maker.html
          ${YOLKA_WEB_OUT}/yolka.html
          $<TARGET_FILE:yolka_greeting> $<TARGET_FILE_DIR:yolka_greeting>/yolka-greeting.wasm
          ${YOLKA_WEB_OUT}/yolka.mjs ${YOLKA_WEB_OUT}/yolka.wasm
          ${YOLKA_WEB_OUT}/yolka-maker-core.mjs ${YOLKA_WEB_OUT}/yolka-maker-core.wasm
          ${YOLKA_CARD_DATA} ${PROJECT_SOURCE_DIR}/card/licenses ${YOLKA_WINDOWS_ZIP}
  DEPENDS yolka_card ${YOLKA_WEB_OUT}/yolka.html yolka_maker ${maker_outputs} ${page_parts} ${YOLKA_CARD_DATA}/demo2.dat
          ${YOLKA_CARD_DATA}/ReadMe.txt ${licence_texts} ${PROJECT_SOURCE_DIR}/LICENSE
          ${YOLKA_WINDOWS_ZIP}
  COMMENT "Assembling yolka-maker.html")
add_custom_target(yolka_maker_page ALL DEPENDS ${YOLKA_WEB_OUT}/yolka-maker.html)
