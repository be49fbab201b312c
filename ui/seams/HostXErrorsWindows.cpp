#include "ui/seams/HostXErrors.h"

namespace qx
{

// No X server: the host's errors and ours never meet.
void keepFrameworkXErrorsFromTheHost() {}

} // namespace qx
