#include "support/AudioFiles.h"

namespace qx::test
{

DecodedAudio readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    DecodedAudio decoded;
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return decoded;

    decoded.opened = true;
    decoded.sampleRate = reader->sampleRate;
    decoded.numChannels = (int) reader->numChannels;
    decoded.bitsPerSample = (int) reader->bitsPerSample;
    decoded.metadata = reader->metadataValues;
    decoded.samples.setSize (decoded.numChannels, (int) reader->lengthInSamples);
    reader->read (&decoded.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return decoded;
}

bool writeToneFile (const juce::File& file, juce::AudioFormat& format, double sampleRate, int numChannels, int numSamples)
{
    file.deleteFile();
    auto out = file.createOutputStream();

    if (out == nullptr)
        return false;

    const auto bits = format.getPossibleBitDepths().contains (16) ? 16 : format.getPossibleBitDepths().getLast();
    const auto quality = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() / 2;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, bits, {}, quality));

    if (writer == nullptr)
        return false;

    out.release();

    juce::AudioBuffer<float> tone (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            tone.setSample (ch, i, 0.25f * std::sin ((float) i * 0.05f));

    return writer->writeFromAudioSampleBuffer (tone, 0, numSamples);
}

} // namespace qx::test
