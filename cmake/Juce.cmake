# JUCE, compiled once into tv_juce, which the plug-in and every test executable link.
# By default an installed JUCE found by find_package: Debian's package, or the install
# prefix that CMAKE_PREFIX_PATH names first. TV_JUCE_DIR names a JUCE source checkout
# instead, which is added as a subdirectory.
set(TV_JUCE_DIR "" CACHE PATH "JUCE source checkout to build with; empty for an installed JUCE")

if(TV_JUCE_DIR)
    if(NOT EXISTS ${TV_JUCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "TV_JUCE_DIR (${TV_JUCE_DIR}) is not a JUCE source checkout")
    endif()
    add_subdirectory(${TV_JUCE_DIR} ${CMAKE_BINARY_DIR}/JUCE)
    message(STATUS "JUCE: checkout in ${TV_JUCE_DIR}")
else()
    find_package(JUCE CONFIG REQUIRED)
    message(STATUS "JUCE: ${JUCE_VERSION} from ${JUCE_DIR}")
endif()

set(TV_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

# tv_juce_library(name [DEFINITIONS defs...]): a static library of the JUCE modules
# that re-exports their include paths and definitions without their sources.
function(tv_juce_library name)
    cmake_parse_arguments(J "" "" "DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_gui_extra
            # Debian's JUCE takes libpng, libjpeg and zlib from the system; JUCE's own builds them in.
            $<TARGET_NAME_IF_EXISTS:juce::pkgconfig_JUCE_IMG_LINUX_DEPS>
        PUBLIC
            juce::juce_recommended_config_flags)
    target_compile_definitions(${name} PUBLIC ${TV_JUCE_DEFINITIONS} ${J_DEFINITIONS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

tv_juce_library(tv_juce)
