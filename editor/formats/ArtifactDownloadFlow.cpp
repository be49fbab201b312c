#include "editor/formats/ArtifactDownloadFlow.h"

#include "core/Log.h"
#include "core/SafeFileWrite.h"

#include <algorithm>

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// What support needs of a save, without the path: it holds the user's name and the job's title.
juce::String saveLogLine (bool saved, qx::Format format, size_t bytes, const juce::File& file)
{
    const auto what = qx::formatLabel (format) + ", " + juce::String ((juce::int64) bytes) + " bytes";

    if (saved)
        return "download: saved (" + what + ")";

    const auto folder = file.getParentDirectory();
    const auto reason = bytes == 0               ? "nothing to write"
                      : ! folder.isDirectory()    ? "no such folder"
                      : ! folder.hasWriteAccess() ? "folder not writable"
                                                  : "write failed";
    return "download: save failed (" + what + "; " + reason + ")";
}
} // namespace

// What every step of one download carries: the flow may be gone by its answer, and a sign-out
// in between ends the download.
struct ArtifactDownloadFlow::Job
{
    juce::WeakReference<ArtifactDownloadFlow> flow;
    int generation = 0;
    juce::String conversionId, appName, title, key;
    qx::Format format = qx::Format::midi;
    qx::RequestGroup requests; // every request of this download, so that giving it up ends them

    ArtifactDownloadFlow* live() const
    {
        auto* f = flow.get();
        return f != nullptr && f->running && f->generation == generation ? f : nullptr;
    }

    void setRow (const juce::String& text, bool busy) const
    {
        if (auto* f = flow.get())
            f->menu.setRowStatus (format, text, busy);
    }

    void ask (qx::ApiClient& api, const std::function<void()>& asks) const { api.askInGroup (requests, asks); }
};

ArtifactDownloadFlow::ArtifactDownloadFlow (qx::ApiClient& a, qx::RequestWaits& w, FormatMenuComponent& m, Hooks h)
    : api (a), waits (w), menu (m), hooks (std::move (h))
{
}

ArtifactDownloadFlow::~ArtifactDownloadFlow()
{
    // Its answer could reach no one: a download that may never answer frees its thread.
    api.cancelGroup (runningRequests);
    waits.forget (this);
}

void ArtifactDownloadFlow::prepareMenu (const juce::String& conversionId, const juce::String& appName, const juce::String& title)
{
    // Opened again during a download, the menu keeps the running row: the others stay unavailable.
    const auto formats = qx::availableFormats (appName);
    const auto& rows = menu.getRows();
    const auto sameRows = std::equal (rows.begin(), rows.end(), formats.begin(), formats.end(),
                                      [] (const FormatMenuComponent::Row& row, qx::Format f) { return row.format == f; });

    if (! (running && sameRows))
        menu.setFormats (formats);

    menu.onFormatChosen = [this, conversionId, appName, title] (qx::Format format) { begin (conversionId, appName, title, format); };
}

void ArtifactDownloadFlow::begin (const juce::String& conversionId, const juce::String& appName, const juce::String& title, qx::Format format)
{
    if (running)
    {
        // A request may never answer: choosing its own row again gives up on it, and every
        // other row is free again.
        if (conversionId == runningConversionId && format == runningFormat)
        {
            giveUp();
            hooks.showStatus ("Download canceled");
        }

        return;
    }

    running = true;
    runningConversionId = conversionId;
    runningFormat = format;
    wait = waits.begin (this, [this] { end(); });
    runningRequests = std::make_shared<std::atomic<bool>> (false);

    const Job job { this, generation, conversionId, appName, title, qx::formatArtifactKey (format, appName), format, runningRequests };
    const auto finishJob = [job] (qx::DownloadResult result)
    {
        if (auto* f = job.live())
            f->finish (job, std::move (result));
    };

    if (qx::isDirectFormat (format))
    {
        job.setRow (utf8 ("Downloading…"), true);
        job.ask (api, [&] { api.downloadArtifact (conversionId, job.key, finishJob); });
        return;
    }

    // PDF and Guitar Pro exist only once rendered: a first miss asks the service to render.
    job.setRow (utf8 ("Checking…"), true);
    job.ask (api, [&] { api.downloadArtifact (conversionId, job.key, [job, finishJob] (qx::DownloadResult first)
    {
        auto* f = job.live();

        if (f == nullptr)
            return;

        if (first.sessionExpired || (first.ok && ! first.data.isEmpty()))
            return finishJob (std::move (first));

        job.setRow (utf8 ("Generating your file…"), true);
        job.ask (f->api, [&] { f->api.generateArtifact (job.conversionId, job.key, [job, finishJob] (qx::GenerateResult generated)
        {
            auto* g = job.live();

            if (g == nullptr)
                return;

            if (generated.sessionExpired)
            {
                g->hooks.sessionExpired();
                return;
            }

            if (! generated.ok)
            {
                g->running = false;
                g->waits.end (g->wait);

                if (qx::generationMayFinishLater (generated))
                {
                    job.setRow ("Try again", false);
                    g->hooks.showStatus (utf8 ("Still generating — try again in a moment"));
                }
                else
                {
                    job.setRow ("Generation failed", false);
                    g->hooks.showStatus ("Generation failed");
                }

                return;
            }

            job.setRow (utf8 ("Downloading…"), true);
            job.ask (g->api, [&] { g->api.downloadArtifact (job.conversionId, job.key, finishJob); });
        }); });
    }); });
}

void ArtifactDownloadFlow::finish (const Job& job, qx::DownloadResult result)
{
    if (result.sessionExpired)
    {
        hooks.sessionExpired();
        return;
    }

    running = false;
    waits.end (wait);

    // An answer without bytes would save as an empty file, one of another kind (a server's
    // error page) under the format's name: neither is a download.
    if (! result.ok || result.data.isEmpty() || ! qx::hasFormatSignature (job.format, result.data))
    {
        // "Not available" only for what the service does not have: a transfer cut short or a
        // service gone mid-way is a download that failed.
        job.setRow (result.missing ? "Not available" : "Download failed", false);
        hooks.showStatus ("Download failed");
        return;
    }

    menu.close();
    save (result.data, job.title, job.appName, job.format);
}

void ArtifactDownloadFlow::end()
{
    // Requests cancelled by a sign-out or a cancel never answer: nothing may wait for them.
    if (! running)
        return;

    giveUp();
    menu.close();
}

void ArtifactDownloadFlow::giveUp()
{
    running = false;
    ++generation;
    api.cancelGroup (runningRequests); // a transfer thread held by it is free at once
    waits.end (wait);

    for (const auto& row : menu.getRows())
        if (row.busy)
            menu.setRowStatus (row.format, {}, false);
}

void ArtifactDownloadFlow::save (const juce::MemoryBlock& data, const juce::String& title, const juce::String& appName, qx::Format format)
{
    const auto bytes = std::make_shared<const juce::MemoryBlock> (data);
    const auto initial = hooks.saveFolder().getChildFile (qx::suggestedFileName (title, appName, format));
    juce::WeakReference<ArtifactDownloadFlow> self (this);

    chooser.launch ("Download " + qx::formatLabel (format), initial, qx::formatExtension (format),
                    [self, bytes, format] (const juce::File& file)
                    {
                        auto* flow = self.get();

                        if (flow == nullptr)
                            return;

                        // Written beside the old file and moved over it only when complete.
                        const auto saved = ! bytes->isEmpty() && qx::writeFileSafely (file, *bytes);
                        qx::logLine (saveLogLine (saved, format, bytes->getSize(), file));
                        flow->hooks.showStatus (saved ? "Saved" : "Save failed");
                    });
}
