// fake-hub: the stand-in transcription service as a program, for running the standalone
// program without the real service. Not a transcription engine: every job's result is a short
// MIDI phrase that the hub writes itself.
//
//   fake-hub [--port N] [--ready-file PATH] [--transcribe-ms N]
//
// --port 0 (the default) takes a free loopback port; the base URL is printed and, with
// --ready-file, written to that file once the hub listens. Sign in with the demo account
// demo@orvanel.example / demo-password, or through the browser page, which signs in the same
// account. Stops on SIGINT or SIGTERM.

#include "support/FakeHub.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

int main (int argc, char** argv)
{
    qx::test::FakeHub::Options options;
    options.transcriptionDelayMs = 3000;
    juce::File readyFile;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--port" && hasValue)
            options.port = juce::String (argv[++i]).getIntValue();
        else if (arg == "--transcribe-ms" && hasValue)
            options.transcriptionDelayMs = juce::String (argv[++i]).getIntValue();
        else if (arg == "--ready-file" && hasValue)
            readyFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
        {
            std::cerr << "usage: fake-hub [--port N] [--ready-file PATH] [--transcribe-ms N]\n";
            return 2;
        }
    }

    // Every thread inherits the blocked signals, so only sigwait below sees them.
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    int result = 0;

    {
        qx::test::FakeHub hub (options);

        if (hub.port() == 0)
        {
            std::cerr << "fake-hub: could not listen on 127.0.0.1 port " << options.port << "\n";
            return 1;
        }

        hub.seedDemoHistory();

        std::cout << "fake-hub: stand-in service on " << hub.baseUrl() << " (demo account "
                  << qx::test::FakeHub::demoEmail << " / " << qx::test::FakeHub::demoPassword << ")" << std::endl;

        if (readyFile != juce::File())
            readyFile.replaceWithText (hub.baseUrl());

        int received = 0;
        sigwait (&signals, &received);
        std::cout << "fake-hub: stopping" << std::endl;
    }

    return result;
}
