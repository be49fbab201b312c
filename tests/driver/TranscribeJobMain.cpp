// transcribe-job: one transcription job from the command line, without a window, through the
// same session the plug-in uses. Against the stand-in service only: it signs in with the demo
// account's token.
//
//   transcribe-job [--hub URL] [--app ID] [--mode solo|extraction|arrangement] [--title TEXT]
//                  [--quantized] (--file AUDIO | --youtube LINK)
//
// Without --hub it starts a stand-in service of its own on a free loopback port. Every state
// change is printed; the last line is the path of the MIDI file. Exit status 0 when the job is
// done, 1 when it failed, 2 for a usage error.

#include "service/ApiClient.h"
#include "service/TranscriptionSession.h"
#include "support/FakeHub.h"
#include "support/MessageLoop.h"
#include "ui/YoutubeLinkParser.h"

#include <iostream>
#include <optional>

namespace
{
int usage()
{
    std::cerr << "usage: transcribe-job [--hub URL] [--app ID] [--mode solo|extraction|arrangement] [--title TEXT]\n"
                 "                      [--quantized] (--file AUDIO | --youtube LINK)\n";
    return 2;
}

std::optional<qx::Mode> modeNamed (const juce::String& name)
{
    if (name == "solo")
        return qx::Mode::solo;

    if (name == "extraction")
        return qx::Mode::extraction;

    if (name == "arrangement")
        return qx::Mode::arrangement;

    return std::nullopt;
}

int run (int argc, char** argv)
{
    juce::String hubUrl, title, youtube;
    juce::File audio;
    qx::ConversionOptions options;
    bool quantized = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--quantized")
            quantized = true;
        else if (! hasValue)
            return usage();
        else if (arg == "--hub")
            hubUrl = argv[++i];
        else if (arg == "--app")
            options.appName = argv[++i];
        else if (arg == "--title")
            title = juce::String::fromUTF8 (argv[++i]);
        else if (arg == "--file")
            audio = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (arg == "--youtube")
            youtube = argv[++i];
        else if (arg == "--mode")
        {
            const auto mode = modeNamed (argv[++i]);

            if (! mode.has_value())
                return usage();

            options.mode = *mode;
        }
        else
            return usage();
    }

    if ((audio == juce::File()) == youtube.isEmpty())
        return usage();

    if (audio != juce::File() && ! audio.existsAsFile())
    {
        std::cerr << "transcribe-job: no such file: " << audio.getFullPathName() << "\n";
        return 2;
    }

    std::unique_ptr<qx::test::FakeHub> ownHub;

    if (hubUrl.isEmpty())
    {
        ownHub = std::make_unique<qx::test::FakeHub>();
        hubUrl = ownHub->baseUrl();
        std::cout << "stand-in service on " << hubUrl << std::endl;
    }

    qx::ApiClient client (hubUrl);
    client.setToken (qx::test::FakeHub::makeToken (qx::test::FakeHub::demoUserId));

    qx::TranscriptionSession session (&client);
    session.onStateChanged = [] (qx::TranscriptionSession::State state, juce::String message)
    { std::cout << qx::TranscriptionSession::stateName (state) << ": " << message << std::endl; };

    const auto ended = [&session]
    { return session.state == qx::TranscriptionSession::done || session.state == qx::TranscriptionSession::failed; };

    // Longer than the session's own deadline, which ends every job that runs too long.
    const int jobLimitMs = 20 * 60 * 1000;

    if (youtube.isNotEmpty())
    {
        // What the editor does first: the service's title and duration of the video.
        std::optional<qx::YoutubeInfoResult> info;
        const auto videoId = qx::isValidYoutubeVideoId (youtube) ? youtube : qx::extractYoutubeVideoId (youtube);
        client.fetchYoutubeInfo (videoId, [&info] (qx::YoutubeInfoResult r) { info = r; });
        qx::test::runMessageLoopUntil ([&info] { return info.has_value(); }, 30000);

        if (! info.has_value() || ! info->ok || ! info->found)
        {
            std::cerr << "transcribe-job: the service does not know this video" << std::endl;
            return 1;
        }

        session.startFromYouTube (youtube, title.isNotEmpty() ? title : info->title, options, info->duration);
    }
    else
    {
        session.start (audio, title.isNotEmpty() ? title : audio.getFileNameWithoutExtension(), options);
    }

    qx::test::runMessageLoopUntil (ended, jobLimitMs);

    if (session.state != qx::TranscriptionSession::done)
    {
        if (! ended())
            session.cancel();

        return 1;
    }

    std::cout << session.getResultMidiPath() << std::endl;

    if (quantized)
    {
        std::optional<std::pair<bool, juce::File>> answer;
        session.fetchQuantizedMidi ([&answer] (bool ok, juce::File file) { answer = { ok, file }; });
        qx::test::runMessageLoopUntil ([&answer] { return answer.has_value(); }, 60000);

        if (! answer.has_value() || ! answer->first)
        {
            std::cerr << "transcribe-job: no quantized MIDI file" << std::endl;
            return 1;
        }

        std::cout << answer->second.getFullPathName() << std::endl;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    return run (argc, argv);
}
