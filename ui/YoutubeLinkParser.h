#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The video site's short-link hosts and main hosts, lower case. */
const juce::StringArray& youtubeShortLinkHosts();
const juce::StringArray& youtubeMainHosts();

/** The 11-character video identifier of a link to the video site, or an empty String when the
    text is not such a link. Pure; any thread. */
juce::String extractYoutubeVideoId (const juce::String& link);

/** 11 characters, each an ASCII letter or digit, "-" or "_". */
bool isValidYoutubeVideoId (const juce::String& id);

} // namespace qx
