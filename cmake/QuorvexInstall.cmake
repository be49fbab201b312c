# cmake --install: the VST3 bundle into the folder Linux hosts search, the standalone program into
# the prefix, each with the preview's SoundFont beside its module. The build tree's own link to
# resources/ is left out, so what is installed keeps working when the checkout moves or goes.
include (GNUInstallDirs)

set (QX_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH
     "Folder the VST3 bundle is installed into (relative paths are taken in the install prefix)")

get_filename_component (qx_linked_soundfont "${PROJECT_SOURCE_DIR}/resources/GeneralUser-GS.sf2" REALPATH)
set (QX_SOUNDFONT_FILE "${qx_linked_soundfont}" CACHE FILEPATH
     "The General MIDI SoundFont installed as GeneralUser-GS.sf2 beside each deliverable")

# A file of a system package is linked to, so the package's updates reach the plug-in; one inside
# the checkout is copied, since the checkout may go.
string (FIND "${QX_SOUNDFONT_FILE}" "${PROJECT_SOURCE_DIR}/" qx_soundfont_in_tree)
if (qx_soundfont_in_tree EQUAL 0)
    set (qx_soundfont_mode copy)
else()
    set (qx_soundfont_mode link)
endif()
set (QX_SOUNDFONT_INSTALL "${qx_soundfont_mode}" CACHE STRING
     "How the installed SoundFont is placed: link (to QX_SOUNDFONT_FILE) or copy")
set_property (CACHE QX_SOUNDFONT_INSTALL PROPERTY STRINGS link copy)

set (qx_bundle_name "Orvanel Transcription Plugin.vst3")
get_target_property (qx_bundle quorvex_VST3 JUCE_PLUGIN_ARTEFACT_FILE)

install (DIRECTORY "${qx_bundle}" DESTINATION "${QX_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS
         PATTERN "GeneralUser-GS.sf2" EXCLUDE)
install (TARGETS quorvex_Standalone RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install (CODE "
    set (qx_font [[${QX_SOUNDFONT_FILE}]])
    set (qx_vst3_dir [[${QX_VST3_INSTALL_DIR}]])
    if (NOT IS_ABSOLUTE \"\${qx_vst3_dir}\")
        set (qx_vst3_dir \"\${CMAKE_INSTALL_PREFIX}/\${qx_vst3_dir}\")
    endif()

    if (NOT EXISTS \"\${qx_font}\" OR IS_DIRECTORY \"\${qx_font}\")
        message (FATAL_ERROR \"The SoundFont \${qx_font} is missing: run tools/install-deps or set QX_SOUNDFONT_FILE\")
    endif()

    # Beside the plug-in's shared library, in the bundle's architecture folder.
    file (GLOB qx_module_dirs LIST_DIRECTORIES true \"\$ENV{DESTDIR}\${qx_vst3_dir}/${qx_bundle_name}/Contents/*-linux\")
    list (APPEND qx_module_dirs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")

    foreach (qx_dir IN LISTS qx_module_dirs)
        set (qx_to \"\${qx_dir}/GeneralUser-GS.sf2\")
        file (REMOVE \"\${qx_to}\")

        if ([[${QX_SOUNDFONT_INSTALL}]] STREQUAL \"copy\")
            message (STATUS \"Installing: \${qx_to}\")
            file (COPY_FILE \"\${qx_font}\" \"\${qx_to}\")
        else()
            message (STATUS \"Installing: \${qx_to} -> \${qx_font}\")
            file (CREATE_LINK \"\${qx_font}\" \"\${qx_to}\" SYMBOLIC)
        endif()
    endforeach()
")
