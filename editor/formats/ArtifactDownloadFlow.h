#pragma once

#include "core/RequestWaits.h"
#include "editor/SaveFileDialog.h"
#include "editor/formats/FormatMenuComponent.h"
#include "service/ApiClient.h"

#include <functional>

/** The download from the format menu: it fetches the chosen format (asking the service to
    render PDF and Guitar Pro first when needed), then saves it through its own dialog. It owns
    the dialog, the count that outdates an answer, and its wait, which a cancel of every request
    ends. Owned by the window; message thread. */
class ArtifactDownloadFlow
{
public:
    struct Hooks
    {
        std::function<void (const juce::String&)> showStatus;
        std::function<void()> sessionExpired;
        std::function<juce::File()> saveFolder;
    };

    ArtifactDownloadFlow (qx::ApiClient& api, qx::RequestWaits& waits, FormatMenuComponent& menu, Hooks hooks);
    ~ArtifactDownloadFlow();

    /** Fills the menu with the app's formats; choosing one downloads it. The menu is shown by the window. */
    void prepareMenu (const juce::String& conversionId, const juce::String& appName, const juce::String& title);

    bool isRunning() const { return running; }

    /** Ends a running download without an answer: its rows go quiet and the menu closes. */
    void end();

private:
    struct Job;

    void begin (const juce::String& conversionId, const juce::String& appName, const juce::String& title, qx::Format format);
    void finish (const Job& job, qx::DownloadResult result);
    void giveUp(); // ends the running download's requests and wait, its answers outdated
    void save (const juce::MemoryBlock& data, const juce::String& title, const juce::String& appName, qx::Format format);

    qx::ApiClient& api;
    qx::RequestWaits& waits;
    FormatMenuComponent& menu;
    Hooks hooks;
    qx::SaveFileDialog chooser;
    bool running = false;
    juce::String runningConversionId; // with the format, the row that choosing again cancels
    qx::Format runningFormat = qx::Format::midi;
    qx::RequestGroup runningRequests; // of the running download: giving it up frees their threads
    int generation = 0; // moves on when a sign-out or a cancel ends the running download
    qx::RequestWaits::Ticket wait = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ArtifactDownloadFlow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtifactDownloadFlow)
};
