// The token store as seen by a process of its own, for tests that need a session bus unlike the
// test runner's: libsecret keeps the first connection it makes for the life of a process.
//
//     quorvex_token_store_probe <prefix> <save|load|delete>...
//
// Prints one line per operation: "save ok", "save failed", "load <token>", "load empty",
// "delete done".

#include "service/TokenStore.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: quorvex_token_store_probe <prefix> <save|load|delete>..." << std::endl;
        return 2;
    }

    const juce::String prefix (argv[1]);

    for (int i = 2; i < argc; ++i)
    {
        const juce::String operation (argv[i]);

        if (operation == "save")
            std::cout << (qx::saveToken (prefix, "probe-token") ? "save ok" : "save failed") << std::endl;
        else if (operation == "load")
        {
            const auto token = qx::loadToken (prefix);
            std::cout << (token.isEmpty() ? juce::String ("load empty") : "load " + token) << std::endl;
        }
        else if (operation == "delete")
        {
            qx::deleteToken (prefix);
            std::cout << "delete done" << std::endl;
        }
        else
        {
            std::cerr << "unknown operation " << operation << std::endl;
            return 2;
        }
    }

    return 0;
}
