# The processor and the editor depend on each other (the processor creates the editor,
# the editor reads the processor, the terms overlay sits beside the consent record), so
# they form one static library. Tests link it without a plug-in wrapper; the plug-in's
# shared code links it too.
file(GLOB TV_VOICE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/processor/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp)

add_library(tv_voice STATIC ${TV_VOICE_SOURCES})
target_include_directories(tv_voice PUBLIC ${PROJECT_SOURCE_DIR}/processor ${PROJECT_SOURCE_DIR}/editor)
target_link_libraries(tv_voice PUBLIC tv_engine tv_juce PRIVATE tv_warnings)

# The four terms texts of the terms overlay, compiled in as VoiceBinaryData.
juce_add_binary_data(tv_terms_texts NAMESPACE VoiceBinaryData HEADER_NAME VoiceBinaryData.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/termos-pt-BR.txt
        ${PROJECT_SOURCE_DIR}/resources/termos-en.txt
        ${PROJECT_SOURCE_DIR}/resources/termos-es.txt
        ${PROJECT_SOURCE_DIR}/resources/termos-it.txt)
set_target_properties(tv_terms_texts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(tv_voice PRIVATE tv_terms_texts)

include(${PROJECT_SOURCE_DIR}/cmake/Fonts.cmake)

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

target_link_libraries(TarvolinVoice PRIVATE tv_voice tv_juce)

# JUCE 8's juce_add_plugin links the plug-in client module into the shared code, and with
# it the sources of every module the client needs, which tv_juce has compiled already.
# The shared code takes the client's include path and definitions from a stand-in without
# sources instead; the format wrappers still compile their own sources. JUCE 7 links only the
# client's utilities, which tv_juce lacks, and is left as it is.
get_target_property(tv_shared_code_links TarvolinVoice LINK_LIBRARIES)

if(juce::juce_audio_plugin_client IN_LIST tv_shared_code_links)
    add_library(tv_plugin_client INTERFACE)
    target_include_directories(tv_plugin_client INTERFACE
        $<TARGET_PROPERTY:juce::juce_audio_plugin_client,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(tv_plugin_client INTERFACE
        $<TARGET_PROPERTY:juce::juce_audio_plugin_client,INTERFACE_COMPILE_DEFINITIONS>)

    list(TRANSFORM tv_shared_code_links REPLACE "^juce::juce_audio_plugin_client$" tv_plugin_client)
    set_property(TARGET TarvolinVoice PROPERTY LINK_LIBRARIES ${tv_shared_code_links})

    get_target_property(tv_shared_code_interface TarvolinVoice INTERFACE_LINK_LIBRARIES)
    list(TRANSFORM tv_shared_code_interface REPLACE "^\\$<LINK_ONLY:juce::juce_audio_plugin_client>$"
                                                    "$<LINK_ONLY:tv_plugin_client>")
    set_property(TARGET TarvolinVoice PROPERTY INTERFACE_LINK_LIBRARIES ${tv_shared_code_interface})

    # A library needs a source of its own; the shared code's objects are all in tv_voice and tv_juce.
    set(tv_shared_code_source ${CMAKE_CURRENT_BINARY_DIR}/TarvolinVoiceSharedCode.cpp)
    file(CONFIGURE OUTPUT ${tv_shared_code_source} CONTENT "// The plug-in's code is in tv_voice, JUCE in tv_juce.\n")
    target_sources(TarvolinVoice PRIVATE ${tv_shared_code_source})
endif()
