// A drop target for the external drag tests, in a process of its own and without JUCE: a plain
// Xlib window that takes part in XDND (version 5) as a file manager or a host would, accepts a
// text/uri-list and writes what it receives to a log file. In copy mode (the default) it accepts
// a copy, as GTK programs do; in move mode it answers XdndActionMove whatever the source asks,
// as Qt 5 programs do, and then moves each dropped file into a "moved" folder beside the log,
// as a file manager's move would. In hold mode it accepts a copy and takes the drop but never
// sends XdndFinished, and goes on logging what the source sends after the drop.
//   ready              the window is mapped and drag-aware
//   enter <types>      a drag came in, with the types its XdndEnter names
//   typelist <types>   the source window's XdndTypeList
//   actions <actions>  the source window's XdndActionList
//   position <action>  the source moved over the window, asking for this action
//   uri <line>         one line of the dropped text/uri-list, as it came
//   path <path>        the same line as a local path, decoded by GLib as GTK programs do
//   bad-uri <line>     a line that GLib refuses as a file URI
//   moved <path>       move mode: the file was moved away from that path
//   dropped            hold mode: the drop was taken, and no XdndFinished sent
//   done               the drop was taken and XdndFinished sent
// usage: xdnd-drop-target <log file> <x> <y> <width> <height> [seconds to live] [copy|move|hold]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>

namespace
{
FILE* logFile = nullptr;

void note (const std::string& line)
{
    std::fprintf (logFile, "%s\n", line.c_str());
    std::fflush (logFile);
}

std::string atomName (Display* display, Atom atom)
{
    if (atom == None)
        return "None";

    char* name = XGetAtomName (display, atom);
    std::string result (name != nullptr ? name : "?");
    if (name != nullptr)
        XFree (name);
    return result;
}

std::string atomList (Display* display, Window window, Atom property)
{
    std::string names;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, property, 0, 64, False, XA_ATOM, &actual, &format, &count, &left, &data) == Success
        && data != nullptr)
    {
        for (unsigned long i = 0; i < count; ++i)
            names += " " + atomName (display, reinterpret_cast<Atom*> (data)[i]);
        XFree (data);
    }

    return names;
}

void moveAway (const std::string& path, const std::string& folder)
{
    mkdir (folder.c_str(), 0700);
    gchar* name = g_path_get_basename (path.c_str());
    const auto target = folder + "/" + name;
    g_free (name);

    if (std::rename (path.c_str(), target.c_str()) == 0)
        note ("moved " + path);
}

void reportUriList (const std::string& text, const std::string& moveTo)
{
    gchar** uris = g_uri_list_extract_uris (text.c_str());

    for (auto** u = uris; u != nullptr && *u != nullptr; ++u)
    {
        note (std::string ("uri ") + *u);

        GError* error = nullptr;
        gchar* path = g_filename_from_uri (*u, nullptr, &error);
        if (path != nullptr)
        {
            note (std::string ("path ") + path);
            if (! moveTo.empty())
                moveAway (path, moveTo);
            g_free (path);
        }
        else
        {
            note (std::string ("bad-uri ") + *u);
            g_clear_error (&error);
        }
    }

    g_strfreev (uris);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf (stderr, "usage: %s <log file> <x> <y> <width> <height> [seconds]\n", argv[0]);
        return 2;
    }

    logFile = std::fopen (argv[1], "w");
    if (logFile == nullptr)
        return 2;

    const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const auto width = (unsigned) std::atoi (argv[4]), height = (unsigned) std::atoi (argv[5]);
    const auto deadline = std::time (nullptr) + (argc > 6 ? std::atoi (argv[6]) : 60);
    const bool moves = argc > 7 && std::strcmp (argv[7], "move") == 0;
    const bool holds = argc > 7 && std::strcmp (argv[7], "hold") == 0;

    std::string moveTo;
    if (moves)
    {
        gchar* folder = g_path_get_dirname (argv[1]);
        moveTo = std::string (folder) + "/moved";
        g_free (folder);
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        note ("no-display");
        return 1;
    }

    const auto root = DefaultRootWindow (display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0x303040;
    const auto window = XCreateWindow (display, root, x, y, width, height, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel, &attributes);

    const auto xdndAware = XInternAtom (display, "XdndAware", False);
    const auto xdndEnter = XInternAtom (display, "XdndEnter", False);
    const auto xdndPosition = XInternAtom (display, "XdndPosition", False);
    const auto xdndStatus = XInternAtom (display, "XdndStatus", False);
    const auto xdndLeave = XInternAtom (display, "XdndLeave", False);
    const auto xdndDrop = XInternAtom (display, "XdndDrop", False);
    const auto xdndFinished = XInternAtom (display, "XdndFinished", False);
    const auto xdndSelection = XInternAtom (display, "XdndSelection", False);
    const auto xdndTypeList = XInternAtom (display, "XdndTypeList", False);
    const auto xdndActionCopy = XInternAtom (display, "XdndActionCopy", False);
    const auto xdndActionMove = XInternAtom (display, "XdndActionMove", False);
    const auto xdndActionList = XInternAtom (display, "XdndActionList", False);
    const auto answer = moves ? xdndActionMove : xdndActionCopy;
    const auto uriList = XInternAtom (display, "text/uri-list", False);
    const auto dropProperty = XInternAtom (display, "XDND_DROP_DATA", False);

    const long version = 5;
    XChangeProperty (display, window, xdndAware, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&version), 1);
    XMapRaised (display, window);
    XSync (display, False);
    note ("ready");

    Window source = None;
    bool offersUriList = false;

    const auto sendToSource = [&] (Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent reply {};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = display;
        reply.xclient.window = source;
        reply.xclient.message_type = type;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = (long) window;
        reply.xclient.data.l[1] = l1;
        reply.xclient.data.l[2] = l2;
        reply.xclient.data.l[3] = l3;
        reply.xclient.data.l[4] = l4;
        XSendEvent (display, source, False, NoEventMask, &reply);
        XFlush (display);
    };

    const int connection = ConnectionNumber (display);

    while (std::time (nullptr) < deadline)
    {
        if (XPending (display) == 0)
        {
            fd_set fds;
            FD_ZERO (&fds);
            FD_SET (connection, &fds);
            timeval wait { 0, 100000 };
            select (connection + 1, &fds, nullptr, nullptr, &wait);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == ClientMessage && event.xclient.message_type == xdndEnter)
        {
            source = (Window) event.xclient.data.l[0];
            std::string types;
            offersUriList = false;

            const auto addType = [&] (Atom t)
            {
                if (t == None)
                    return;
                types += " " + atomName (display, t);
                offersUriList = offersUriList || t == uriList;
            };

            if ((event.xclient.data.l[1] & 1) != 0)
            {
                Atom actual = None;
                int format = 0;
                unsigned long count = 0, left = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty (display, source, xdndTypeList, 0, 64, False, XA_ATOM, &actual, &format,
                                        &count, &left, &data) == Success && data != nullptr)
                {
                    for (unsigned long i = 0; i < count; ++i)
                        addType (reinterpret_cast<Atom*> (data)[i]);
                    XFree (data);
                }
            }
            else
            {
                for (int i = 2; i < 5; ++i)
                    addType ((Atom) event.xclient.data.l[i]);
            }

            note ("enter" + types);
            note ("typelist" + atomList (display, source, xdndTypeList));
            note ("actions" + atomList (display, source, xdndActionList));
        }
        else if (event.type == ClientMessage && event.xclient.message_type == xdndPosition)
        {
            source = (Window) event.xclient.data.l[0];
            // Accept, and keep sending positions. Said only once the server has the answer, so
            // that a test releasing the button on this line drops rather than leaves.
            sendToSource (xdndStatus, offersUriList ? 3 : 2, 0, 0, offersUriList ? (long) answer : (long) None);
            XSync (display, False);
            note ("position " + atomName (display, (Atom) event.xclient.data.l[4]));
        }
        else if (event.type == ClientMessage && event.xclient.message_type == xdndLeave)
        {
            note ("leave");
        }
        else if (event.type == ClientMessage && event.xclient.message_type == xdndDrop)
        {
            source = (Window) event.xclient.data.l[0];
            XConvertSelection (display, xdndSelection, uriList, dropProperty, window, (Time) event.xclient.data.l[2]);
            XFlush (display);
        }
        else if (event.type == SelectionNotify)
        {
            if (event.xselection.property != None)
            {
                std::string text;
                long offset = 0;

                for (;;)
                {
                    Atom actual = None;
                    int format = 0;
                    unsigned long count = 0, left = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty (display, window, dropProperty, offset, 65536, False, AnyPropertyType,
                                            &actual, &format, &count, &left, &data) != Success)
                        break;

                    if (data != nullptr)
                    {
                        text.append (reinterpret_cast<const char*> (data), count * (size_t) (format / 8));
                        XFree (data);
                    }

                    offset += (long) (count * (size_t) (format / 8) / 4);
                    if (left == 0)
                        break;
                }

                reportUriList (text, moveTo);
            }

            if (holds)
            {
                // A target that never says it has finished: it stays, and logs what comes after.
                note ("dropped");
                continue;
            }

            sendToSource (xdndFinished, 1, (long) answer, 0, 0);
            note ("done");
            break;
        }
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    std::fclose (logFile);
    return 0;
}
