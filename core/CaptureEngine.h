#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qx
{

/** Records the audio passing through the plug-in into a mono 16-bit WAV file in the captures
    folder. The audio thread only copies blocks into a lock-free ring; the "QX Capture Writer"
    thread drains the ring into the file and finishes it. Owned by the processor. */
class CaptureEngine : public juce::Thread
{
public:
    enum State : int
    {
        idle = 0,
        armed = 1,
        capturing = 2,
        stopping = 3
    };

    CaptureEngine();
    ~CaptureEngine() override;

    /** Audio setup; acts only when the rate or the block size changed, cancelling a recording. */
    void prepare (double newSampleRate, int newBlockSize);

    /** Audio thread, every block: allocates nothing, takes no lock, logs nothing, never waits. */
    void process (const juce::AudioBuffer<float>& buffer, bool playing) noexcept;

    /** Message thread: opens a new capture file and waits for the first sound while playing. */
    void arm();

    /** Message thread: ends a running recording early and keeps it. */
    void requestStop();

    /** Message thread: throws the recording away; nothing is delivered. */
    void cancel();

    /** The folder the recordings go to, or an empty File when no private folder can be had. */
    static juce::File capturesFolder();

    //==============================================================================
    std::function<void (juce::File file, double seconds, bool hadOverruns)> onCaptured;
    std::function<void (juce::String text)> onError;

    // Read by the capture card and the editor.
    std::atomic<int> state { idle };
    std::atomic<float> peakLevel { 0.0f };
    std::atomic<juce::int64> samplesCaptured { 0 };
    std::atomic<int> overrunCount { 0 };
    std::atomic<bool> cancelled { false };

    const int ringCapacity = 1536000;

private:
    void run() override;
    void finalizeCapture();
    void dispatchError (const juce::String& text);
    void drainRing();

    bool closeWriter();
    bool fileHoldsWrittenSamples() const;
    void deliverCaptured (const juce::File& file, double seconds, bool hadOverruns);
    void waitUntilOutsideProcess() const;

    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    // Zeroed by the system as it is first written: an instance that never captures keeps none
    // of its 6 MiB resident.
    juce::HeapBlock<float> ring;

public:
    double sampleRate = 0.0;
    int blockSize = 0;
    double maxSeconds = 600.0;
    juce::int64 maxSamples = 0;

private:
    juce::int64 samplesWritten = 0;
    juce::File captureFile;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by writer
    bool writeFailed = false;

    // Set by the audio thread for the length of one process call, so that arming again never
    // resets the ring under a block that began before a cancel.
    std::atomic<bool> insideProcess { false };

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureEngine)
};

} // namespace qx
