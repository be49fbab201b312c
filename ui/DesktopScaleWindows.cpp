#include "ui/DesktopScale.h"

namespace qx
{

int missingDesktopScale()
{
    return 1;
}

} // namespace qx
