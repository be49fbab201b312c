#include "core/Json.h"

namespace qx
{

bool jsonNestsTooDeeply (const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar quote = 0; // the quote that opened the string being read, 0 outside strings

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '\\')
            {
                // The parser takes the next character as part of the escape, whatever it is.
                if (p.isEmpty())
                    return false;

                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '-')
        {
            // After a minus the parser skips white space and takes the next character as the
            // first digit of a number, whatever it is: a quote there opens no string.
            p = p.findEndOfWhitespace();

            if (p.isEmpty())
                return false;

            ++p;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumJsonDepth)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            // Never below zero: a stray closing bracket must not make room for more opening ones.
            depth = std::max (0, depth - 1);
        }
    }

    return false;
}

juce::var parseJson (const juce::String& text)
{
    if (text.isEmpty() || text.getNumBytesAsUTF8() > maximumJsonBytes || jsonNestsTooDeeply (text))
        return {};

    return juce::JSON::parse (text);
}

} // namespace qx
