#include "core/SystemBrowser.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qx
{

// xdg-open gets the address as its one argument, with no shell in between (JUCE's own launcher
// builds a "/bin/sh -c" command line, where "$(...)" or a quote in the address would run).
// The browser is started by a grandchild that the init process adopts, so nothing is left to
// reap however long xdg-open waits for the browser; a pipe closed on exec reports whether
// xdg-open could be started at all.
bool launchSystemBrowser (const juce::String& address)
{
    std::string program ("xdg-open");
    std::string argument (address.toStdString());
    char* const arguments[] { program.data(), argument.data(), nullptr };

    int status[2];

    if (pipe2 (status, O_CLOEXEC) != 0)
        return false;

    const auto child = fork();

    if (child < 0)
    {
        close (status[0]);
        close (status[1]);
        return false;
    }

    if (child == 0)
    {
        // Only async-signal-safe calls from here on: the parent may have other threads.
        close (status[0]);
        setsid();

        const auto grandchild = fork();

        if (grandchild != 0)
        {
            if (grandchild < 0)
            {
                const int error = errno;
                [[maybe_unused]] const auto written = write (status[1], &error, sizeof (error));
            }

            _exit (0);
        }

        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);
        signal (SIGPIPE, SIG_DFL);

        if (const auto devNull = open ("/dev/null", O_RDWR); devNull >= 0)
        {
            dup2 (devNull, STDIN_FILENO);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);

            if (devNull > STDERR_FILENO)
                close (devNull);
        }

        execvp (arguments[0], arguments);

        const int error = errno;
        [[maybe_unused]] const auto written = write (status[1], &error, sizeof (error));
        _exit (127);
    }

    close (status[1]);

    int error = 0;
    ssize_t received = 0;

    do
        received = read (status[0], &error, sizeof (error));
    while (received < 0 && errno == EINTR);

    close (status[0]);

    while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
    {
    }

    return received == 0;
}

} // namespace qx
