# Manual pages: written in roff beside what they describe, installed gzipped in section 1 as
# Debian has them (-n: no name or time stamp in the file, so that two builds give the same bytes).
find_program(KOV_GZIP gzip REQUIRED)

function(kov_man_page source)
    cmake_parse_arguments(M "" "COMPONENT" "" ${ARGN})
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${copy}
        COMMAND ${KOV_GZIP} -9nf ${copy}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
        COMMENT "Compressing the manual page ${name}")
    add_custom_target(man_${name} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${M_COMPONENT})
endfunction()
