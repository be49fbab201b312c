#pragma once

namespace qx::test
{

/** Limits the size of every file this process writes, as a full disk or a quota would, while it
    is alive: a write beyond the limit fails (or is cut short) instead of raising SIGXFSZ. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (long long bytes);
    ~ScopedFileSizeLimit();

private:
    unsigned long long previousLimit = 0;
    void (*previousHandler) (int) = nullptr;
};

} // namespace qx::test
