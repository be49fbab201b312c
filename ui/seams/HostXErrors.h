#pragma once

namespace qx
{

/** Keeps the X errors of the framework's own connection away from the host's error handler.

    X has one error handler per process. A plug-in's framework installs none of its own, so an
    error on its connection reaches the host's, and GTK's ends the host: the framework asks the
    X server about windows the host may have just destroyed (looking up the focus when the host's
    plug-in window closes, asking whether a window is minimised), and the answer is an error
    whenever the host was quicker. Errors of every other connection still go to the host's handler.

    Called by every editor of a plug-in; the handler stays until the module is unloaded, since
    the framework's windows (a drag's among them) can outlive the editor. A host that installed
    another handler meanwhile gets its errors through that one. Nothing is done in the standalone
    program, whose framework handles its own errors. Message thread. */
void keepFrameworkXErrorsFromTheHost();

} // namespace qx
