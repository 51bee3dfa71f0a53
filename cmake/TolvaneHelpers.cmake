# Shared build rules: one place for warnings, sanitizers and test registration.

function(tolvane_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
        -Wformat=2 -Wsuggest-override -Wshadow)
    if(TOLVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # Every bytes-to-text step in protocol code is a visible choice.
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
        QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING)
endfunction()

macro(tolvane_apply_sanitizers)
    if(TOLVANE_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
    endif()
endmacro()

# Hardening as Debian builds its packages: stack protector, position-independent
# code, full RELRO with immediate binding. Fortified C library calls need optimisation, and stay out of the
# sanitizer and fuzzing builds, whose own checks replace them.
macro(tolvane_apply_hardening)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_compile_options(-fstack-protector-strong)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    if(NOT TOLVANE_SANITIZE AND NOT TOLVANE_FUZZ)
        add_compile_options(
            "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
endmacro()

# An installed program carries no .comment section: the compiler's and the
# start-up files' version notes are of no use in it (Debian strips them too).
function(tolvane_drop_comment_section target)
    if(CMAKE_OBJCOPY)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()

# A static library for one folder of the program.
function(tolvane_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    tolvane_set_warnings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
endfunction()

# tolvane_add_test(tst_area SOURCES tst_area.cpp LIBS tolvane_x [TIMEOUT s])
function(tolvane_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    tolvane_set_warnings(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

function(tolvane_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tolvane_set_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
