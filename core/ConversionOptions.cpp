/*
 * Turns the choices for a job into JSON and back, and looks up the instruments those choices can
 * name. Reading starts from the defaults and replaces a choice only when its text is recognised,
 * so damaged input still yields usable options. The catalogue decides which app identifiers are
 * accepted, and its rows supply the slugs and display names.
 */
#include "core/ConversionOptions.h"
#include "core/Json.h"

namespace qx
{

// The row count is part of the type here and in the header: a longer list does not compile, a
// shorter one leaves rows of null pointers.
const std::array<InstrumentInfo, 11> instrumentCatalogue { {
    { "bandmorv", "Full band (multi-instrument)", "band" },
    { "pianomorv", "Piano", "piano" },
    { "guitarmorv", "Guitar", "guitar" },
    { "bassmorv", "Bass", "bass" },
    { "drummorv", "Drums", "drums" },
    { "violinmorv", "Violin", "violin" },
    { "saxmorv", "Saxophone", "sax" },
    { "singmorv", "Vocals", "vocals" },
    { "flutemorv", "Flute", "flute" },
    { "trumpetmorv", "Trumpet", "trumpet" },
    { "organmorv", "Organ", "organ" },
} };

static const char* modeText (Mode mode)
{
    switch (mode)
    {
        case extraction:  return "extraction";
        case arrangement: return "arrangement";
        case solo:        break;
    }

    return "solo";
}

static const char* inputModeText (InputMode inputMode)
{
    switch (inputMode)
    {
        case capture: return "capture";
        case youtube: return "youtube";
        case drop:    break;
    }

    return "drop";
}

// youtubeUrl is not written, so a link does not survive a round trip through fromJson.
juce::String ConversionOptions::toJson() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("appName", appName);
    object->setProperty ("mode", modeText (mode));
    object->setProperty ("arrangedDifficulty", arrangedDifficulty);
    object->setProperty ("guitarType", guitarType);
    object->setProperty ("inputMode", inputModeText (inputMode));
    // The var holds the reference-counted object and frees it once the text is made.
    return juce::JSON::toString (juce::var (object));
}

// The rules on combinations run last because they need both the app and the mode:
// {"mode":"arrangement"} alone keeps the default bandmorv and so ends as solo, while drummorv with
// extraction stays as read.
ConversionOptions ConversionOptions::fromJson (const juce::String& text)
{
    ConversionOptions options;
    const auto parsed = parseJson (text);

    if (! isJsonObject (parsed))
        return options;

    const auto read = [&parsed] (const char* key) { return parsed.getProperty (key, {}).toString(); };

    if (const auto app = read ("appName"); findInstrument (app) != nullptr)
        options.appName = app;

    if (const auto mode = read ("mode"); mode == "extraction")
        options.mode = extraction;
    else if (mode == "arrangement")
        options.mode = arrangement;
    else if (mode == "solo")
        options.mode = solo;

    if (const auto difficulty = read ("arrangedDifficulty"); difficulty == "simplified" || difficulty == "complete")
        options.arrangedDifficulty = difficulty;

    if (const auto guitar = read ("guitarType"); guitar == "acoustic" || guitar == "electric")
        options.guitarType = guitar;

    // Drop needs no branch: it is the default that any other text leaves in place.
    if (const auto input = read ("inputMode"); input == "capture")
        options.inputMode = capture;
    else if (input == "youtube")
        options.inputMode = youtube;

    // Drums may be extracted but not arranged; the band always runs solo.
    if (options.mode == arrangement && options.appName == "drummorv")
        options.mode = solo;
    else if (options.mode != solo && options.appName == "bandmorv")
        options.mode = solo;

    return options;
}

// The match is exact, case included. The result points into the static catalogue, so it is not the
// caller's to free.
const InstrumentInfo* findInstrument (const juce::String& appName)
{
    for (const auto& row : instrumentCatalogue)
        if (appName == row.appName)
            return &row;

    return nullptr;
}

juce::String slugForApp (const juce::String& appName)
{
    if (const auto* row = findInstrument (appName))
        return row->slug;

    return "midi";
}

juce::String displayNameForApp (const juce::String& appName)
{
    if (const auto* row = findInstrument (appName))
        return row->displayName;

    return appName;
}

// Programs count from 0, so the piano's 0 is a real entry; drummorv has no row and gets the same 0
// as an unknown identifier.
int gmProgramForApp (const juce::String& appName)
{
    static constexpr std::pair<const char*, int> programs[] {
        { "pianomorv", 0 },   { "guitarmorv", 25 }, { "bassmorv", 33 },
        { "violinmorv", 40 }, { "saxmorv", 65 },    { "singmorv", 52 },
        { "flutemorv", 73 },  { "trumpetmorv", 56 }, { "organmorv", 19 },
        { "bandmorv", -1 },
    };

    for (const auto& [app, program] : programs)
        if (appName == app)
            return program;

    return 0;
}

} // namespace qx
