# The processor and the editor are static libraries, so tests link them without a
# plug-in wrapper; the plug-in's shared code links both.
file(GLOB TV_PROCESSOR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/processor/*.cpp)
file(GLOB TV_EDITOR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/editor/*.cpp)

add_library(tv_editor STATIC ${TV_EDITOR_SOURCES})
target_include_directories(tv_editor PUBLIC ${PROJECT_SOURCE_DIR}/editor)
target_link_libraries(tv_editor PUBLIC tv_engine tv_juce PRIVATE tv_warnings)
include(${PROJECT_SOURCE_DIR}/cmake/Fonts.cmake)

add_library(tv_processor STATIC ${TV_PROCESSOR_SOURCES})
target_include_directories(tv_processor PUBLIC ${PROJECT_SOURCE_DIR}/processor)
target_link_libraries(tv_processor PUBLIC tv_engine tv_juce PRIVATE tv_warnings)

set(TV_FORMATS VST3 Standalone)
if(APPLE)
    list(APPEND TV_FORMATS AU)
endif()

juce_add_plugin(TarvolinVoice
    PRODUCT_NAME "Tarvolin Voice"
    COMPANY_NAME "Tarvolin"
    VERSION ${PROJECT_VERSION}
    # Audio Unit codes: the first letter upper-case, the rest lower-case, as GarageBand requires.
    PLUGIN_MANUFACTURER_CODE Trvl
    PLUGIN_CODE Tvvo
    FORMATS ${TV_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx
    AU_MAIN_TYPE kAudioUnitType_Effect)

target_link_libraries(TarvolinVoice PRIVATE tv_processor tv_editor tv_juce)
