# Every source file under the system's own folders belongs to the one static library. Platform
# layers come in pairs (FooLinux.cpp, FooWindows.cpp); only this platform's half is compiled.
function (qx_add_sources target)
    file (GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/core/*.cpp"
        "${PROJECT_SOURCE_DIR}/service/*.cpp"
        "${PROJECT_SOURCE_DIR}/ui/*.cpp"
        "${PROJECT_SOURCE_DIR}/editor/*.cpp")

    if (WIN32)
        list (FILTER sources EXCLUDE REGEX "Linux\\.cpp$")
    else()
        list (FILTER sources EXCLUDE REGEX "Windows\\.cpp$")
    endif()

    target_sources (${target} PRIVATE ${sources})

    # Embedded data: fonts and the logo.
    file (GLOB resources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/resources/*.ttf"
        "${PROJECT_SOURCE_DIR}/resources/*.svg")

    if (resources)
        juce_add_binary_data (quorvex_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${resources})
        set_target_properties (quorvex_resources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
        target_link_libraries (${target} PUBLIC quorvex_resources)
    endif()
endfunction()

# Test, tool and benchmark programs that link the library see JUCE exactly as the library was built.
function (qx_link_library target)
    target_link_libraries (${target} PRIVATE quorvex)
endfunction()
