/*
 * Tells whether translucent windows blend, by following who owns the X11 selection that a
 * compositing manager holds. The first use creates one watcher under the application object, which
 * interns the selection's atom and, where XFixes is present, subscribes to owner changes and
 * caches the answer. From then on the native event filter keeps the cache current and announces
 * changes by a queued signal. Without XFixes each question goes to the server, and without an X11
 * connection the answer is true.
 */
#include "compositor.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

#ifdef TESSARO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#ifdef TESSARO_HAVE_XCB_XFIXES
#include <xcb/xfixes.h>
#endif

#include <cstdlib>
#include <cstring>
#endif

#ifdef TESSARO_HAVE_XCB

namespace {

// Null when Qt runs on another platform plugin than X11. The connection belongs to Qt and must not
// be closed here.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The screen Qt connected to, as the display name tells it (the only screen on most servers).
int defaultScreenNumber()
{
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    const QByteArray name = qgetenv("DISPLAY");
    // The call returns non-zero on success and then hands over an allocated host name. For ":0.1"
    // the screen is 1, so init() asks for "_NET_WM_CM_S1".
    if (xcb_parse_display(name.isEmpty() ? nullptr : name.constData(), &host, &display, &screen))
        std::free(host);
    return screen;
}

xcb_window_t rootOf(xcb_connection_t *c, int screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The setup data offers only an iterator, so the wanted screen is reached by counting; a
    // number beyond the last gives no window.
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screen)
            return it.data->root;
    }
    return XCB_WINDOW_NONE;
}

xcb_atom_t internAtom(xcb_connection_t *c, const QByteArray &name)
{
    // The 0 asks the server to create the atom if it is missing, so the selection can be watched
    // before a compositing manager has ever run. Waiting for the reply costs a round trip.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool selectionHasOwner(xcb_connection_t *c, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    // A failed request counts as no owner.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

} // namespace

#endif

class Compositor::Private : public QAbstractNativeEventFilter {
public:
    explicit Private(Compositor *q)
        : q(q)
    {
    }

    // Asks the server; true where there is no X11 connection to ask.
    bool query() const
    {
#ifdef TESSARO_HAVE_XCB
        if (xcb_connection_t *c = x11Connection(); c && selection != XCB_ATOM_NONE)
            return selectionHasOwner(c, selection);
#endif
        return true;
    }

    void init()
    {
#ifdef TESSARO_HAVE_XCB
        xcb_connection_t *c = x11Connection();
        if (!c)
            return;
        const int screen = defaultScreenNumber();
        selection = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(screen));
#ifdef TESSARO_HAVE_XCB_XFIXES
        // The server tells each change of the selection's owner; without the extension the
        // answer is asked afresh each time a window is shaped.
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        const xcb_window_t root = rootOf(c, screen);
        if (ext && ext->present && root != XCB_WINDOW_NONE && selection != XCB_ATOM_NONE) {
            // XFixes expects a client to announce its version before other requests; the reply
            // itself is not needed and is freed at once.
            std::free(xcb_xfixes_query_version_reply(c,
                xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr));
            // The same events Qt asks for on this selection, so its own watch is unchanged.
            xcb_xfixes_select_selection_input(c, root, selection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            // Requests are buffered, so this sends the subscription without waiting for a later
            // one.
            xcb_flush(c);
            notifyEvent = ext->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            watched = true;
            // Asked after subscribing: an earlier change is in the answer and a later one arrives
            // as an event, so none falls in between.
            available = query();
            qGuiApp->installNativeEventFilter(this);
        }
#endif
#endif
    }

    // Returns false on every path, so Qt still handles the event itself.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
#if defined(TESSARO_HAVE_XCB) && defined(TESSARO_HAVE_XCB_XFIXES)
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit only marks events sent by another client; it is masked off before the type
        // is compared.
        if ((event->response_type & 0x7f) != notifyEvent)
            return false;
        const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(message);
        if (notify->selection != selection)
            return false;
        const bool now = notify->owner != XCB_WINDOW_NONE;
        // One manager replacing another leaves the answer as it was, and no signal goes out.
        if (now != available) {
            // The cache changes at once, the signal follows from the event loop. Having q as
            // context drops the call if q is destroyed first.
            available = now;
            // Shapes change outside the server's event handling.
            QMetaObject::invokeMethod(
                q, [q = q, now] { Q_EMIT q->translucencyChanged(now); }, Qt::QueuedConnection);
        }
#else
        Q_UNUSED(eventType)
        Q_UNUSED(message)
#endif
        return false;
    }

    Compositor *q;
#ifdef TESSARO_HAVE_XCB
    xcb_atom_t selection = XCB_ATOM_NONE;
#endif
    // No masked event type can equal -1, so nothing matches before init() has set it.
    int notifyEvent = -1;
    bool watched = false;
    bool available = true;
};

Compositor::Compositor(QObject *parent)
    : QObject(parent)
    , d(new Private(this))
{
    d->init();
}

Compositor::~Compositor()
{
    // The event filter's base destructor also removes it from the application.
    delete d;
}

Compositor *Compositor::instance()
{
    // The application owns the watcher and destroys it; the guarded pointer then turns null, so a
    // later application object gets a new one.
    static QPointer<Compositor> watcher;
    if (!watcher && qGuiApp)
        watcher = new Compositor(qGuiApp);
    return watcher;
}

bool Compositor::translucencyAvailable()
{
    Compositor *watcher = instance();
    if (!watcher)
        return true;
    // The cached answer is good only while events keep it current; otherwise the server is asked.
    return watcher->d->watched ? watcher->d->available : watcher->d->query();
}
