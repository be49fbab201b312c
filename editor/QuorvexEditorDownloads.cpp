#include "editor/QuorvexEditor.h"

#include "core/QuorvexProcessor.h"
#include "core/SafeFileWrite.h"

// The download-format menu and the artifact download: fetch, render on demand, save.

void QuorvexEditor::openFormatMenu (const juce::String& conversionId, const juce::String& appName, const juce::String& title, juce::Rectangle<int> anchor)
{
    formatMenu.setFormats (qx::availableFormats (appName));

    // A download still under way shows that it waits, so it can be chosen again or replaced.
    if (downloadInProgress && runningDownload.conversionId == conversionId)
        formatMenu.setRowStatus (runningDownload.format, runningDownload.status, true);

    formatMenu.onFormatChosen = [this, conversionId, appName, title] (qx::Format format)
    { beginArtifactDownload (conversionId, appName, title, format, &formatMenu); };

    formatMenu.setAnchor (anchor);
    formatMenu.setVisible (true);
    formatMenu.toFront (false);
    formatMenu.resized();
    formatMenu.repaint();
}

// What every step of one download carries: the editor and the menu may be gone by its answer,
// and a sign-out in between ends the download.
struct QuorvexEditor::ArtifactDownload
{
    juce::WeakReference<QuorvexEditor> editor;
    int generation = 0;
    juce::String conversionId, appName, title, key;
    qx::Format format = qx::Format::midi;
    juce::Component::SafePointer<FormatMenuComponent> menu;

    QuorvexEditor* live() const
    {
        auto* e = editor.get();
        return e != nullptr && e->downloadGeneration == generation ? e : nullptr;
    }

    void setRow (const juce::String& text, bool busy) const
    {
        if (auto* e = live())
            e->runningDownload.status = text;

        if (auto* m = menu.getComponent())
            m->setRowStatus (format, text, busy);
    }
};

void QuorvexEditor::beginArtifactDownload (const juce::String& conversionId,
                                           const juce::String& appName,
                                           const juce::String& title,
                                           qx::Format format,
                                           FormatMenuComponent* menu)
{
    if (downloadInProgress)
    {
        // One download at a time, but one whose request never answers must not hold up every
        // other: a new choice gives up on it (its answer is ignored), and choosing its own row
        // again only does that.
        const auto again = conversionId == runningDownload.conversionId && format == runningDownload.format;
        downloadInProgress = false;
        ++downloadGeneration;

        if (menu != nullptr)
            menu->setRowStatus (runningDownload.format, {}, false);

        if (again)
        {
            showTransientStatus ("Download canceled");
            return;
        }
    }

    downloadInProgress = true;
    runningDownload = { conversionId, format, {} };

    const ArtifactDownload job { this, downloadGeneration, conversionId, appName, title, qx::formatArtifactKey (format, appName), format, menu };
    auto& api = processor.api;

    // The last step of every road: the bytes, or the reason there are none.
    const auto finish = [job] (qx::DownloadResult result)
    {
        auto* editor = job.live();

        if (editor == nullptr)
            return;

        if (result.sessionExpired)
            return editor->forceSignOut();

        editor->downloadInProgress = false;

        // An answer without bytes would save as an empty file, one of another kind (a server's
        // error page) under the format's name: neither is a download.
        if (! result.ok || result.data.isEmpty() || ! qx::hasFormatSignature (job.format, result.data))
        {
            job.setRow ("Not available", false);
            editor->showTransientStatus ("Download failed");
            return;
        }

        if (auto* m = job.menu.getComponent())
            m->close();

        editor->saveArtifactBytes (result.data, job.title, job.appName, job.format);
    };

    if (qx::isDirectFormat (format))
    {
        job.setRow (text ("Downloading…"), true);
        api.downloadArtifact (conversionId, job.key, finish);
        return;
    }

    // PDF and Guitar Pro exist only once rendered: a first miss asks the service to render.
    job.setRow (text ("Checking…"), true);
    api.downloadArtifact (conversionId, job.key, [job, finish] (qx::DownloadResult first)
    {
        auto* editor = job.live();

        if (editor == nullptr)
            return;

        if (first.sessionExpired || (first.ok && ! first.data.isEmpty()))
            return finish (std::move (first));

        job.setRow (text ("Generating your file…"), true);
        editor->processor.api.generateArtifact (job.conversionId, job.key, [job, finish] (qx::GenerateResult generated)
        {
            auto* e = job.live();

            if (e == nullptr)
                return;

            if (generated.sessionExpired)
                return e->forceSignOut();

            if (! generated.ok)
            {
                e->downloadInProgress = false;
                job.setRow ("Try again", false);
                e->showTransientStatus (text ("Still generating — try again in a moment"));
                return;
            }

            job.setRow (text ("Downloading…"), true);
            e->processor.api.downloadArtifact (job.conversionId, job.key, finish);
        });
    });
}

void QuorvexEditor::endArtifactDownload()
{
    // Requests cancelled by a sign-out or a cancel never answer: nothing may wait for them.
    if (! downloadInProgress)
        return;

    downloadInProgress = false;
    ++downloadGeneration;

    for (const auto& row : formatMenu.getRows())
        if (row.busy)
            formatMenu.setRowStatus (row.format, {}, false);

    formatMenu.close();
}

void QuorvexEditor::saveArtifactBytes (const juce::MemoryBlock& data, const juce::String& title, const juce::String& appName, qx::Format format)
{
    const auto bytes = std::make_shared<const juce::MemoryBlock> (data);
    const auto initial = defaultSaveFolder().getChildFile (qx::suggestedFileName (title, appName, format));
    juce::WeakReference<QuorvexEditor> self (this);

    artifactChooser.launch ("Download " + qx::formatLabel (format), initial, qx::formatExtension (format),
                            [self, bytes] (const juce::File& file)
                            {
                                auto* editor = self.get();

                                if (editor == nullptr)
                                    return;

                                // Written beside the old file and moved over it only when complete.
                                const auto saved = ! bytes->isEmpty() && qx::writeFileSafely (file, *bytes);
                                editor->showTransientStatus (saved ? "Saved" : "Save failed");
                            });
}
