# The brand fonts come from npm packages that tools/install-deps puts in .deps/npm; they are
# copied under the names the program knows them by (the resource names follow the file names).
set (QX_FONT_PACKAGES_DIR "${PROJECT_SOURCE_DIR}/.deps/npm/node_modules/@expo-google-fonts"
     CACHE PATH "Folder holding the space-grotesk and ibm-plex-mono font packages")

function (qx_copy_brand_fonts out_files)
    set (fonts
        "space-grotesk/400Regular/SpaceGrotesk_400Regular.ttf:SpaceGrotesk-Regular.ttf"
        "space-grotesk/500Medium/SpaceGrotesk_500Medium.ttf:SpaceGrotesk-Medium.ttf"
        "space-grotesk/700Bold/SpaceGrotesk_700Bold.ttf:SpaceGrotesk-Bold.ttf"
        "ibm-plex-mono/400Regular/IBMPlexMono_400Regular.ttf:IBMPlexMono-Regular.ttf"
        "ibm-plex-mono/500Medium/IBMPlexMono_500Medium.ttf:IBMPlexMono-Medium.ttf"
        "ibm-plex-mono/600SemiBold/IBMPlexMono_600SemiBold.ttf:IBMPlexMono-SemiBold.ttf")

    set (copied)
    foreach (entry IN LISTS fonts)
        string (REPLACE ":" ";" parts "${entry}")
        list (GET parts 0 source)
        list (GET parts 1 name)
        if (NOT EXISTS "${QX_FONT_PACKAGES_DIR}/${source}")
            message (FATAL_ERROR "Brand font ${QX_FONT_PACKAGES_DIR}/${source} is missing: run tools/install-deps")
        endif()
        configure_file ("${QX_FONT_PACKAGES_DIR}/${source}" "${CMAKE_BINARY_DIR}/fonts/${name}" COPYONLY)
        list (APPEND copied "${CMAKE_BINARY_DIR}/fonts/${name}")
    endforeach()

    set (${out_files} ${copied} PARENT_SCOPE)
endfunction()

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
    qx_copy_brand_fonts (brand_fonts)
    list (APPEND resources ${brand_fonts})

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
