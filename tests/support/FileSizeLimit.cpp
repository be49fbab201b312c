/*
 * Lowers the process's soft file-size limit while a scope object lives, then puts back the earlier
 * limit and SIGXFSZ handler.
 */
#include "support/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

namespace qx::test
{

ScopedFileSizeLimit::ScopedFileSizeLimit (long long bytes)
{
    // Set before the limit drops, because the signal's default action would end the process on the
    // first oversized write.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit limit {};
    getrlimit (RLIMIT_FSIZE, &limit);
    previousLimit = limit.rlim_cur;
    // Only the soft limit moves: the hard one stays, so the destructor may raise it again without
    // privileges.
    limit.rlim_cur = (rlim_t) bytes;
    setrlimit (RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit limit {};
    getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = (rlim_t) previousLimit;
    setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, previousHandler);
}

} // namespace qx::test
