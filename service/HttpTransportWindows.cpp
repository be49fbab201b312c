#include "service/HttpTransport.h"

namespace qx
{

// WinINet under the framework's stream waits on its handles without polling, so Windows keeps it.
std::unique_ptr<HttpExchange> makePlatformHttpExchange (HttpRequest request)
{
    return makeFrameworkHttpExchange (std::move (request));
}

} // namespace qx
