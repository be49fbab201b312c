/*
 * Records the played audio into a mono 16-bit WAV file through a ring buffer, so the audio
 * callback never touches the disk. process() mixes each recorded block down into the ring and
 * moves writeIndex; the writer thread in run() empties it and moves readIndex. The state goes from
 * idle through armed, capturing and stopping back to idle, and cancel() cuts it short. prepare()
 * has to supply a valid rate before arm(), and arm() has to succeed before process() records.
 * Finished files and errors reach onCaptured and onError later, on the message thread.
 */
#include "core/CaptureEngine.h"

#include "core/Log.h"
#include "core/TempFolder.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <sstream>

namespace qx
{

namespace
{
// A peak of 0.001 is about -60 dBFS; a block has to exceed it to start the recording.
constexpr float startThreshold = 0.001f;
constexpr int drainBatch = 4096;
constexpr double minimumSeconds = 2.0;

float magnitudeOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    auto magnitude = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        magnitude = juce::jmax (magnitude, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return magnitude;
}

// The channel average of samples [start, start + count) of the block, into dest.
void mixDown (float* dest, const juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    // Zero when a block does not wrap round the ring. Each channel is scaled before it is added:
    // 0.5 and 0.3 on two channels give 0.4. The buffer needs at least one channel, which process()
    // checks.
    if (count <= 0)
        return;

    const auto gain = 1.0f / (float) buffer.getNumChannels();
    juce::FloatVectorOperations::copyWithMultiply (dest, buffer.getReadPointer (0, start), gain, count);

    for (int ch = 1; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::addWithMultiply (dest, buffer.getReadPointer (ch, start), gain, count);
}

juce::String streamFormatted (double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

CaptureEngine::CaptureEngine()
    : juce::Thread ("QX Capture Writer")
{
}

CaptureEngine::~CaptureEngine()
{
    // Set first: a callback already queued on the message thread tests its copy of this flag
    // before it touches the engine, so it does nothing after destruction.
    alive->store (false);
    signalThreadShouldExit();
    notify();
    stopThread (4000);

    // A recording still in progress keeps what was written so far, with a complete header.
    writer.reset();
    stream = nullptr;
}

juce::File CaptureEngine::capturesFolder()
{
    const auto base = privateTempFolder();

    if (base == juce::File())
        return {};

    const auto folder = base.getChildFile ("captures");

    if (! folder.createDirectory())
        return {};

    return folder;
}

//==============================================================================
void CaptureEngine::prepare (double newSampleRate, int newBlockSize)
{
    const auto sameRate = newSampleRate == sampleRate && ! std::isnan (newSampleRate) && ! std::isnan (sampleRate);

    // A repeated call with the same values leaves a recording alone. A change cancels it, since
    // the WAV header and maxSamples were set for the old rate.
    if (sameRate && newBlockSize == blockSize)
        return;

    if (state.load() != idle)
        cancel();

    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    if (ring == nullptr)
        ring.calloc ((size_t) ringCapacity);

    writeIndex.store (0);
    readIndex.store (0);
}

void CaptureEngine::arm()
{
    if (state.load() != idle)
        return;

    // Without running audio nothing would ever arrive: say so instead of arming for ever.
    if (! (sampleRate > 0.0) || ring == nullptr)
    {
        dispatchError (juce::String::fromUTF8 (u8"No audio is coming in — check your audio settings"));
        return;
    }

    // After finalizeCapture() has set idle, the writer thread may still be on its way out; it must
    // be gone before the members it uses are reset.
    if (isThreadRunning())
        stopThread (2000);

    // A block that began before a cancel may still be copying. Its late store to writeIndex would
    // otherwise undo the reset below.
    waitUntilOutsideProcess();

    samplesCaptured.store (0);
    peakLevel.store (0.0f);
    overrunCount.store (0);
    cancelled.store (false);
    samplesWritten = 0;
    writeFailed = false;
    writeIndex.store (0);
    readIndex.store (0);

    const auto folder = capturesFolder();

    if (folder == juce::File())
    {
        dispatchError ("Could not create the capture file");
        return;
    }

    const auto name = "capture-" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S");
    captureFile = folder.getNonexistentChildFile (name, ".wav", true);

    auto out = std::make_unique<juce::FileOutputStream> (captureFile, 16384);

    if (out->failedToOpen())
    {
        out.reset();
        captureFile.deleteFile();
        captureFile = juce::File();
        dispatchError ("Could not create the capture file");
        return;
    }

    auto* fileStream = out.get();
    std::unique_ptr<juce::AudioFormatWriter> wav (juce::WavAudioFormat().createWriterFor (fileStream, sampleRate, 1, 16, {}, 0));

    // On failure the stream still belongs to out; it is closed before the delete, since Windows
    // does not delete a file held open.
    if (wav == nullptr)
    {
        out.reset();
        captureFile.deleteFile();
        captureFile = juce::File();
        dispatchError ("Could not create the WAV writer");
        return;
    }

    out.release(); // the writer owns the stream now
    writer = std::move (wav);
    stream = fileStream;

    maxSamples = (juce::int64) (sampleRate * maxSeconds);

    logLine ("capture: armed (sr=" + streamFormatted (sampleRate) + " Hz)");

    // Comes after all the setup: process() may begin to record as soon as it sees armed. It also
    // precedes the thread start, because run() leaves at once when it sees idle.
    state.store (armed);
    startThread();
}

void CaptureEngine::requestStop()
{
    auto expected = (int) capturing;

    // Takes effect only while capturing; while merely armed it does nothing, and cancel() is the
    // way out.
    if (! state.compare_exchange_strong (expected, stopping))
        return;

    logLine ("capture: stop requested");

    if (isThreadRunning())
        notify();
    else
        finalizeCapture();
}

void CaptureEngine::cancel()
{
    if (state.load() == idle)
        return;

    logLine ("capture: canceled");

    // Set before the thread is stopped, so a finalizeCapture() that has yet to test it deletes the
    // file and reports nothing. The delete below covers a thread that never got that far.
    cancelled.store (true);
    state.store (idle);

    signalThreadShouldExit();
    notify();
    stopThread (4000);

    writer.reset();
    stream = nullptr;

    if (captureFile != juce::File())
        captureFile.deleteFile();

    captureFile = juce::File();
}

//==============================================================================
void CaptureEngine::waitUntilOutsideProcess() const
{
    // Bounded by one block's copy; only the message thread ever waits here, never the audio thread.
    while (insideProcess.load())
        juce::Thread::yield();
}

void CaptureEngine::process (const juce::AudioBuffer<float>& buffer, bool playing) noexcept
{
    // Raised before the state is read, so once waitUntilOutsideProcess() returns, a later block is
    // sure to see the new state.
    insideProcess.store (true);

    // Every change of state here is a compare-and-swap: a cancel or a stop from the message
    // thread in between always wins, and the engine can be armed again.
    const auto current = state.load();
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto hasAudio = numChannels > 0 && numSamples > 0;
    auto record = false;

    if (current == armed)
    {
        // The block that crosses the threshold is itself recorded, so the opening of the track is
        // kept.
        if (playing && hasAudio && magnitudeOf (buffer) > startThreshold)
        {
            auto expected = (int) armed;
            record = state.compare_exchange_strong (expected, capturing);
        }
    }
    else if (current == capturing)
    {
        if (! playing)
        {
            auto expected = (int) capturing;
            state.compare_exchange_strong (expected, stopping);
        }
        else
        {
            record = hasAudio;
        }
    }

    if (record)
    {
        // The peak of this block, not of the whole recording.
        peakLevel.store (magnitudeOf (buffer));

        const auto write = writeIndex.load();
        const auto read = readIndex.load();
        // One slot stays free, so equal indices mean empty and never full: with both at 0 the
        // space is ringCapacity - 1.
        auto space = read - write - 1;

        if (read <= write)
            space += ringCapacity;

        const auto count = juce::jmin (space, numSamples);
        // A copy past the end goes on at the start: with 10 slots left and 64 samples to store, 10
        // go to the end, 54 to the start, and the next index is 54.
        const auto first = juce::jmin (count, ringCapacity - write);

        mixDown (ring.get() + write, buffer, 0, first);
        mixDown (ring.get(), buffer, first, count - first);

        auto next = write + count;

        if (next >= ringCapacity)
            next -= ringCapacity;

        // Moved only after the copy, so the writer thread never reads samples that are not there
        // yet.
        writeIndex.exchange (next);

        if (count < numSamples)
            overrunCount.fetch_add (1);

        // fetch_add gives the old total, hence the added count. The block that reaches the limit
        // is kept whole, so a file may run over by less than one block.
        if (samplesCaptured.fetch_add (count) + count >= maxSamples)
        {
            auto expected = (int) capturing;
            state.compare_exchange_strong (expected, stopping);
        }
    }

    insideProcess.store (false);
}

//==============================================================================
void CaptureEngine::run()
{
    while (! threadShouldExit())
    {
        const auto current = state.load();

        if (current == stopping)
        {
            finalizeCapture();
            return;
        }

        if (current == idle)
            return;

        if (writeFailed)
        {
            // The disk refused the samples: stop now, the error is reported when finishing.
            auto expected = (int) capturing;
            state.compare_exchange_strong (expected, stopping);
            continue;
        }

        auto filled = writeIndex.load() - readIndex.load();

        if (filled < 0)
            filled += ringCapacity;

        // process() never wakes this thread, so ring and state are polled about every 50 ms; fewer
        // than 4096 samples wait for more or for the final drain.
        if (filled >= drainBatch)
            drainRing();
        else
            wait (50);
    }
}

void CaptureEngine::drainRing()
{
    while (writer != nullptr && ! writeFailed)
    {
        const auto read = readIndex.load();
        const auto write = writeIndex.load();
        auto filled = write - read;

        if (filled < 0)
            filled += ringCapacity;

        if (filled == 0)
            return;

        const auto first = juce::jmin (filled, ringCapacity - read);
        const float* segments[] = { ring.get() + read, ring.get() };
        const int counts[] = { first, filled - first };

        for (int i = 0; i < 2; ++i)
        {
            if (counts[i] > 0 && ! writer->writeFromFloatArrays (&segments[i], 1, counts[i]))
                writeFailed = true;
        }

        auto next = read + filled;

        if (next >= ringCapacity)
            next -= ringCapacity;

        readIndex.exchange (next);
        samplesWritten += filled;
    }
}

bool CaptureEngine::closeWriter()
{
    if (writer == nullptr)
        return false;

    // The header and the buffered bytes go to disk here, where a full disk shows.
    auto ok = ! writeFailed && writer->flush();
    // The writer owns what stream points to, so the status has to be read before the writer is
    // deleted.
    stream->flush();
    ok = ok && stream->getStatus().wasOk();

    writer.reset();
    stream = nullptr;
    return ok;
}

bool CaptureEngine::fileHoldsWrittenSamples() const
{
    auto in = captureFile.createInputStream();

    if (in == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (in.release(), true));
    return reader != nullptr && reader->lengthInSamples == samplesWritten;
}

void CaptureEngine::finalizeCapture()
{
    drainRing();
    const auto closed = closeWriter();

    // Counts the samples written, so dropped ones shorten it: at 48000 Hz a file needs 96000
    // samples to reach the two-second minimum.
    const auto seconds = sampleRate > 0.0 ? (double) samplesWritten / sampleRate : 0.0;
    const auto overruns = overrunCount.load();

    if (cancelled.load())
    {
        captureFile.deleteFile();
        state.store (idle);
        return;
    }

    // Idle before the callbacks are posted, so a listener can call arm() right away.
    state.store (idle);

    const auto discard = [this] (const juce::String& text)
    {
        captureFile.deleteFile();
        captureFile = juce::File();
        dispatchError (text);
    };

    // Never a "finished" file that lost its tail to a full disk or a vanished folder.
    if (! closed || ! fileHoldsWrittenSamples())
    {
        discard ("Could not write the capture file — check the free disk space");
        return;
    }

    if (seconds < minimumSeconds)
    {
        discard ("Nothing captured — play the track while armed");
        return;
    }

    logLine ("capture: finished (" + juce::String (seconds, 1) + " s" + (overruns > 0 ? ", overruns" : "") + ")");
    deliverCaptured (captureFile, seconds, overruns > 0);
}

void CaptureEngine::deliverCaptured (const juce::File& file, double seconds, bool hadOverruns)
{
    juce::MessageManager::callAsync ([this, flag = alive, file, seconds, hadOverruns]
                                     {
                                         // Tested when the message runs, not when it is posted;
                                         // flag comes first because the other two are members of
                                         // an engine that may be gone.
                                         if (flag->load() && ! cancelled.load() && onCaptured != nullptr)
                                             onCaptured (file, seconds, hadOverruns);
                                     });
}

void CaptureEngine::dispatchError (const juce::String& text)
{
    logLine ("capture: error - " + text);

    juce::MessageManager::callAsync ([this, flag = alive, text]
                                     {
                                         if (flag->load() && ! cancelled.load() && onError != nullptr)
                                             onError (text);
                                     });
}

} // namespace qx
