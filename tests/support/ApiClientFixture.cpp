#include "support/ApiClientFixture.h"

namespace qx::test
{

juce::String unreachableBaseUrl()
{
    // Bind a free port, then close it again: nothing listens there afterwards.
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return "http://127.0.0.1:" + juce::String (port);
}

} // namespace qx::test
