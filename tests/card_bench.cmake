# The card paint benchmark draws the real logo, so it carries the program's resources (logo and manifest).
if(TARGET card_paint_bench)
    target_sources(card_paint_bench PRIVATE ${CMAKE_SOURCE_DIR}/res/sorvin.rc)
endif()
