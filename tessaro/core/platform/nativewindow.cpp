/*
 * Talks to the X server over Qt's own xcb connection to inspect and control windows by their id.
 * Requests with an answer go through fetch and those without one through check; both wait for the
 * server and swallow its errors, so a vanished window becomes an empty result. The functions keep
 * no state apart from the table behind covers, which setEnabled fills and isEnabled reads. A
 * second set of functions with the same signatures gives neutral answers when xcb is not built in.
 */
#include "nativewindow.h"

#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#ifdef TESSARO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace NativeWindow {

#ifdef TESSARO_HAVE_XCB

namespace {

xcb_connection_t *connection()
{
    // qGuiApp is null before the application object exists, and the native interface is null on
    // platforms other than X11; both end as a null connection that callers test for.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Frees an xcb reply (or error) when it goes out of scope.
template <class T> struct Reply {
    T *data = nullptr;
    explicit Reply(T *reply)
        : data(reply)
    {
    }
    ~Reply() { std::free(data); }
    // Two copies would free the same block twice.
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return data; }
    explicit operator bool() const { return data != nullptr; }
};

// A reply, or null when the request failed (the error is dropped: a window that vanished
// meanwhile is an ordinary answer here, not a warning for the event loop).
template <class T, class Cookie>
Reply<T> fetch(xcb_connection_t *c, Cookie cookie,
    T *(*replyOf)(xcb_connection_t *, Cookie, xcb_generic_error_t **))
{
    xcb_generic_error_t *error = nullptr;
    // Passing an error pointer makes xcb hand the error over here instead of queueing it as an
    // event. That makes this code its owner, hence the free.
    T *reply = replyOf(c, cookie, &error);
    std::free(error);
    // Reply cannot be copied, so the object is built directly in the caller's variable and frees
    // the reply when that variable goes away.
    return Reply<T>(reply);
}

// Requests without a reply are checked on the spot, so that a window that vanished meanwhile
// costs a false, not a warning from the event loop.
bool check(xcb_connection_t *c, xcb_void_cookie_t cookie)
{
    // Waits for the server to process the request, so later calls see its effect. The cookie has
    // to come from a _checked variant of the request.
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

Reply<xcb_query_tree_reply_t> queryTree(xcb_connection_t *c, WId window)
{
    return fetch(c, xcb_query_tree(c, xcb_window_t(window)), xcb_query_tree_reply);
}

// Viewable means that the window and all its ancestors are mapped. The server rejects giving the
// focus to a window that is not.
bool isViewable(xcb_connection_t *c, WId window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes = fetch(
        c, xcb_get_window_attributes(c, xcb_window_t(window)), xcb_get_window_attributes_reply);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The child of the root that holds window (window itself when it is top-level).
xcb_window_t topLevelOf(xcb_connection_t *c, WId window)
{
    // Climbs one parent per round: for root > A > B, starting at B first moves to A, whose parent
    // is the root, and returns A. A window manager's frame around a window counts as its top-level
    // window here. The root itself has no parent and is returned as it is. The limit of 64 rounds
    // keeps the number of server round trips bounded.
    xcb_window_t current = xcb_window_t(window);
    for (int depth = 0; depth < 64; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree = queryTree(c, current);
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    return current;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 means the atom is created if it does not exist yet, so a valid result does not show
    // that a window manager supports it.
    const Reply<xcb_intern_atom_reply_t> reply
        = fetch(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Maps each disabled window to the cover lying over it. An entry is what makes a window count as
// disabled; the server is not asked.
QHash<WId, xcb_window_t> &covers()
{
    static QHash<WId, xcb_window_t> table;
    return table;
}

} // namespace

bool available()
{
    return connection() != nullptr;
}

bool exists(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    return bool(queryTree(c, window));
}

QWindow *embed(QWidget *widget, WId parent)
{
    if (!widget || !exists(parent))
        return nullptr;
    // winId creates the native window if there is none yet, so it has to run before windowHandle
    // is read.
    const WId own = widget->winId();
    QWindow *handle = widget->windowHandle();
    if (!handle)
        return nullptr;
    QWindow *foreign = QWindow::fromWinId(parent);
    if (!foreign)
        return nullptr;
    handle->setParent(foreign);
    // setParent reports no failure, so the server is asked for the actual parent. Requests on one
    // connection are handled in order, so this query sees a reparenting already sent on it.
    if (parentOf(own) == parent)
        return foreign;
    // The handle is detached first, because deleting foreign would delete its child windows with
    // it.
    handle->setParent(nullptr);
    delete foreign;
    return nullptr;
}

WId parentOf(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return 0;
    Reply<xcb_query_tree_reply_t> tree = queryTree(c, window);
    return tree ? WId(tree->parent) : 0;
}

QRect screenRect(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return QRect();
    const Reply<xcb_get_geometry_reply_t> geometry
        = fetch(c, xcb_get_geometry(c, xcb_drawable_t(window)), xcb_get_geometry_reply);
    if (!geometry)
        return QRect();
    // The geometry's own x and y are relative to the parent, so the window's origin is translated
    // to the root instead. A window at (10, 20) in a borderless parent at (100, 50) yields (110,
    // 70).
    const Reply<xcb_translate_coordinates_reply_t> origin
        = fetch(c, xcb_translate_coordinates(c, xcb_window_t(window), geometry->root, 0, 0),
            xcb_translate_coordinates_reply);
    if (!origin)
        return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

WId focusWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    const Reply<xcb_get_input_focus_reply_t> focus
        = fetch(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
    // None and PointerRoot (1) name no window.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return WId(focus->focus);
}

void setFocus(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !isViewable(c, window))
        return;
    // With the parent mode, the focus passes to the nearest viewable ancestor if the window later
    // stops being viewable.
    check(c,
        xcb_set_input_focus_checked(
            c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME));
}

void activate(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const xcb_window_t top = topLevelOf(c, window);
    // Supplies the root to send to. If the window is gone, topLevelOf returns none, this query
    // fails as well and no message is sent.
    Reply<xcb_query_tree_reply_t> tree = queryTree(c, top);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (tree && active != XCB_ATOM_NONE) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = top;
        message.type = active;
        message.data.data32[0] = 1; // a request from an application
        message.data.data32[1] = XCB_CURRENT_TIME;
        // The message goes to the root with the two substructure masks, because that is where a
        // window manager listens for such requests; sent to the window itself it would not reach
        // it.
        check(c,
            xcb_send_event_checked(c, 0, tree->root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&message)));
    }
    // Without a window manager nobody answers the request above.
    setFocus(window);
}

void raise(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const xcb_window_t top = topLevelOf(c, window);
    if (top == XCB_WINDOW_NONE)
        return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    check(c, xcb_configure_window_checked(c, top, XCB_CONFIG_WINDOW_STACK_MODE, &above));
}

void setTransientFor(WId window, WId owner)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    // Deleting a property that is not set is no error, so the claim may be removed repeatedly.
    if (!owner) {
        check(c, xcb_delete_property_checked(c, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR));
        return;
    }
    const xcb_window_t value = xcb_window_t(owner);
    check(c,
        xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window),
            XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &value));
}

WId transientFor(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return 0;
    const Reply<xcb_get_property_reply_t> property = fetch(c,
        xcb_get_property(
            c, 0, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        xcb_get_property_reply);
    // A window without the property still gives a reply, with format 0 and no data, so a non-null
    // reply is not enough. One window id takes 4 bytes.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.data) < 4)
        return 0;
    return WId(*static_cast<const xcb_window_t *>(xcb_get_property_value(property.data)));
}

void setEnabled(WId window, bool enabled)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    QHash<WId, xcb_window_t> &table = covers();
    if (enabled) {
        // Enabling a window that has no cover does nothing. The result of the destroy is ignored:
        // the server destroys a cover along with its window, and the entry must go in that case
        // too.
        const auto found = table.constFind(window);
        if (found == table.constEnd())
            return;
        check(c, xcb_destroy_window_checked(c, found.value()));
        table.erase(found);
        return;
    }
    // A window gets at most one cover, so calls do not nest: one enable undoes any number of
    // disables.
    if (table.contains(window) || !exists(window))
        return;
    // An input-only child above all others, as large as a window can be, that passes no
    // pointer or key event on to the window it covers.
    const xcb_window_t cover = xcb_generate_id(c);
    // The values must follow the order of the mask bits, not that of the arguments:
    // override-redirect first, then the events that are not propagated.
    const uint32_t values[] = { 1,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION
            | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE };
    if (!check(c,
            xcb_create_window_checked(c, 0, cover, xcb_window_t(window), 0, 0, 0x7fff, 0x7fff, 0,
                XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                XCB_CW_OVERRIDE_REDIRECT | XCB_CW_DONT_PROPAGATE, values)))
        return;
    check(c, xcb_map_window_checked(c, cover));
    // Recorded only once the cover has been created; if the server refused it, the window still
    // counts as enabled.
    table.insert(window, cover);
}

bool isEnabled(WId window)
{
    return !covers().contains(window);
}

bool isFocusIn(const QByteArray &eventType, void *message, WId window)
{
    if (!message || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client with SendEvent; masking it off lets those
    // count too.
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
    // Grabs and the pointer's passing focus are no focus given to the window.
    return focus->event == xcb_window_t(window) && focus->mode != XCB_NOTIFY_MODE_GRAB
        && focus->mode != XCB_NOTIFY_MODE_UNGRAB && focus->detail != XCB_NOTIFY_DETAIL_POINTER;
}

#else // no X11 support built in

bool available()
{
    return false;
}
bool exists(WId)
{
    return false;
}
QWindow *embed(QWidget *, WId)
{
    return nullptr;
}
WId parentOf(WId)
{
    return 0;
}
QRect screenRect(WId)
{
    return QRect();
}
WId focusWindow()
{
    return 0;
}
void setFocus(WId) { }
void activate(WId) { }
void raise(WId) { }
void setTransientFor(WId, WId) { }
WId transientFor(WId)
{
    return 0;
}
void setEnabled(WId, bool) { }
// Nothing can be disabled in this build, so true is the consistent answer.
bool isEnabled(WId)
{
    return true;
}
bool isFocusIn(const QByteArray &, void *, WId)
{
    return false;
}

#endif

} // namespace NativeWindow
