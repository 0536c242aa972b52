# Typefaces for systems without Helvetica Neue and Didot: Nimbus Sans and GFS Didot,
# taken from the installed Debian packages (fonts-urw-base35, fonts-gfs-didot) and
# compiled into tv_voice, so the editor renders the same on every Linux machine.
# macOS has the original typefaces and embeds nothing.
if(APPLE OR NOT TARGET tv_voice)
    return()
endif()

set(TV_FONT_SEARCH_DIRS
    /usr/share/fonts/opentype/urw-base35
    /usr/share/fonts/opentype/didot
    /usr/share/fonts/truetype/didot
    CACHE STRING "Folders searched for the embedded typefaces")

set(TV_FONT_FILES)
# The faces that uiFont and titleFont return: sans regular and bold, serif regular.
foreach(font_name NimbusSans-Regular.otf NimbusSans-Bold.otf GFSDidot.otf)
    string(MAKE_C_IDENTIFIER "TV_FONT_${font_name}" font_var)
    find_file(${font_var} ${font_name} PATHS ${TV_FONT_SEARCH_DIRS} NO_DEFAULT_PATH)
    if(NOT ${font_var})
        message(FATAL_ERROR "Font ${font_name} not found in ${TV_FONT_SEARCH_DIRS}; "
                            "install the packages fonts-urw-base35 and fonts-gfs-didot")
    endif()
    list(APPEND TV_FONT_FILES ${${font_var}})
endforeach()

juce_add_binary_data(tv_fonts NAMESPACE VoiceFonts HEADER_NAME VoiceFonts.h SOURCES ${TV_FONT_FILES})
set_target_properties(tv_fonts PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(tv_voice PRIVATE tv_fonts)
target_compile_definitions(tv_voice PRIVATE TV_EMBEDDED_FONTS=1)
