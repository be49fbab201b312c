#include "support/Windows.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#if defined(__linux__)
 #include <X11/Xlib.h>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace qx::test
{

void tolerateBareXDisplay()
{
#if defined(__linux__)
    static const auto installed = []
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void) installed;
#endif
}

bool hasDisplay()
{
#if defined(__linux__)
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
#else
    return true;
#endif
}

namespace
{
std::mutex turnLock;
int turnHolders = 0;
int turnFile = -1;
} // namespace

DisplayTurn::DisplayTurn()
{
#if defined(__linux__)
    const std::lock_guard<std::mutex> held (turnLock);

    if (turnHolders++ > 0)
        return;

    // One lock file per display: separate runs on separate displays do not wait for each other.
    std::string name ("/tmp/quorvex-test-display-");
    for (const auto* c = std::getenv ("DISPLAY"); c != nullptr && *c != 0; ++c)
        name += (*c == '/' ? '_' : *c);
    name += ".lock";

    turnFile = open (name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (turnFile >= 0)
        while (flock (turnFile, LOCK_EX) != 0 && errno == EINTR) {}
#endif
}

DisplayTurn::~DisplayTurn()
{
#if defined(__linux__)
    const std::lock_guard<std::mutex> held (turnLock);

    if (--turnHolders > 0 || turnFile < 0)
        return;

    flock (turnFile, LOCK_UN);
    close (turnFile);
    turnFile = -1;
#endif
}

} // namespace qx::test
