// The window's keypad on the desktop's accessibility bus: an application
// "calculator" holding one frame, the window, holding the keypad's buttons
// as push buttons named by their labels, in the keypad table's order. ATK
// describes them and the AT-SPI bridge publishes them; a screen reader
// reads each button's name, extents and states, hears the keyboard focus
// move, and presses a button with its one action, "click", which the
// window takes as a left click at the button's centre.
//
// A module of its own (see accessibility.h): the window kit loads it only
// when a bus is there. The bridge talks D-Bus through GLib's main context;
// wait() services that context while it polls the window's X connection,
// so nothing runs while nothing happens. Whatever the bus does (refuses,
// goes away mid-run) the keypad goes on as without one, and nothing is
// printed: GLib's messages are dropped.
#include "platform/fltk/accessibility.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <dbus/dbus.h>
#include <glib.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

const accessibility::Window* window = nullptr;
bool published = false;

AtkObject* application = nullptr;
AtkObject* frame = nullptr;
std::vector<AtkObject*> buttons;

int focused = -1;
bool active = false;

// --- The objects --------------------------------------------------------

struct CalcApplication {
    AtkObject parent;
};
struct CalcApplicationClass {
    AtkObjectClass parent;
};

struct CalcFrame {
    AtkObject parent;
};
struct CalcFrameClass {
    AtkObjectClass parent;
};

struct CalcButton {
    AtkObject parent;
    int index;
};
struct CalcButtonClass {
    AtkObjectClass parent;
};

void componentInterface(AtkComponentIface* iface);
void frameComponentInterface(AtkComponentIface* iface);
void actionInterface(AtkActionIface* iface);
void windowInterface(AtkWindowIface*) {}

G_DEFINE_TYPE(CalcApplication, calc_application, ATK_TYPE_OBJECT)
G_DEFINE_TYPE_WITH_CODE(CalcFrame, calc_frame, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, frameComponentInterface)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, windowInterface))
G_DEFINE_TYPE_WITH_CODE(CalcButton, calc_button, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, componentInterface)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, actionInterface))

int buttonIndex(gpointer object)
{
    return reinterpret_cast<CalcButton*>(object)->index;
}

// The application: the frame is its one child.
void calc_application_init(CalcApplication*) {}

void calc_application_class_init(CalcApplicationClass* klass)
{
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = [](AtkObject*) -> gint { return frame ? 1 : 0; };
    object->ref_child = [](AtkObject*, gint i) -> AtkObject* {
        return i == 0 && frame ? ATK_OBJECT(g_object_ref(frame)) : nullptr;
    };
    object->get_index_in_parent = [](AtkObject*) -> gint { return -1; };
}

AtkStateSet* shownStates()
{
    AtkStateSet* set = atk_state_set_new();
    for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
        atk_state_set_add_state(set, state);
    return set;
}

// The frame, the window: its children are the buttons, and it is active
// while the keypad waits for its press.
void calc_frame_init(CalcFrame*) {}

void calc_frame_class_init(CalcFrameClass* klass)
{
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = [](AtkObject*) -> gint { return static_cast<gint>(buttons.size()); };
    object->ref_child = [](AtkObject*, gint i) -> AtkObject* {
        if (i < 0 || i >= static_cast<gint>(buttons.size()))
            return nullptr;
        return ATK_OBJECT(g_object_ref(buttons[static_cast<std::size_t>(i)]));
    };
    object->get_index_in_parent = [](AtkObject*) -> gint { return 0; };
    object->ref_state_set = [](AtkObject*) -> AtkStateSet* {
        AtkStateSet* set = shownStates();
        if (active)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        return set;
    };
}

// A box in the coordinates asked for: the screen's, or the window's (the
// frame is the buttons' parent, and it has no parent on the screen).
accessibility::Box placed(accessibility::Box box, AtkCoordType coordinates)
{
    if (coordinates == ATK_XY_SCREEN) {
        const accessibility::Box at = window->frame();
        box.x += at.x;
        box.y += at.y;
    }
    return box;
}

void give(const accessibility::Box& box, gint* x, gint* y, gint* width, gint* height)
{
    if (x)
        *x = box.x;
    if (y)
        *y = box.y;
    if (width)
        *width = box.width;
    if (height)
        *height = box.height;
}

bool holds(const accessibility::Box& box, gint x, gint y)
{
    return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

void frameComponentInterface(AtkComponentIface* iface)
{
    iface->get_extents = [](AtkComponent*, gint* x, gint* y, gint* width, gint* height, AtkCoordType coordinates) {
        accessibility::Box box = window->frame();
        if (coordinates != ATK_XY_SCREEN)
            box.x = box.y = 0;
        give(box, x, y, width, height);
    };
    // The button under a point, for a screen reader that follows the pointer.
    iface->ref_accessible_at_point = [](AtkComponent*, gint x, gint y, AtkCoordType coordinates) -> AtkObject* {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (holds(placed(window->face(static_cast<int>(i)), coordinates), x, y))
                return ATK_OBJECT(g_object_ref(buttons[i]));
        return nullptr;
    };
}

// The buttons.
void calc_button_init(CalcButton* button)
{
    button->index = -1;
}

void calc_button_class_init(CalcButtonClass* klass)
{
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = [](AtkObject*) -> gint { return 0; };
    object->get_index_in_parent = [](AtkObject* self) -> gint { return buttonIndex(self); };
    object->ref_state_set = [](AtkObject* self) -> AtkStateSet* {
        AtkStateSet* set = shownStates();
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
        if (buttonIndex(self) == focused)
            atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        return set;
    };
}

void componentInterface(AtkComponentIface* iface)
{
    iface->get_extents = [](AtkComponent* self, gint* x, gint* y, gint* width, gint* height,
                            AtkCoordType coordinates) {
        give(placed(window->face(buttonIndex(self)), coordinates), x, y, width, height);
    };
}

void actionInterface(AtkActionIface* iface)
{
    iface->get_n_actions = [](AtkAction*) -> gint { return 1; };
    iface->get_name = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? "click" : nullptr; };
    iface->get_localized_name = iface->get_name;
    iface->get_description = [](AtkAction*, gint i) -> const gchar* {
        return i == 0 ? "Presses the button" : nullptr;
    };
    iface->get_keybinding = [](AtkAction*, gint) -> const gchar* { return nullptr; };
    iface->do_action = [](AtkAction* self, gint i) -> gboolean {
        return i == 0 && window->press(buttonIndex(self));
    };
}

// --- What the bridge asks of the toolkit ---------------------------------

// The bridge hears of changes through emission hooks on ATK's signals,
// named "toolkit:type:signal" ("Gtk:AtkObject:state-change"). A type or
// signal that does not exist here gives 0, no listener.
struct Hook {
    guint id;
    guint signal;
    gulong hook;
};
std::vector<Hook> hooks;
guint nextHook = 1;

guint addGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType)
{
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (parts && parts[0] && parts[1] && parts[2]) {
        const GType type = g_type_from_name(parts[1]);
        const guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            const gulong hook = g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
            id = nextHook++;
            hooks.push_back({id, signal, hook});
        }
    }
    g_strfreev(parts);
    return id;
}

void removeGlobalEventListener(guint id)
{
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->id == id) {
            g_signal_remove_emission_hook(it->signal, it->hook);
            hooks.erase(it);
            return;
        }
    }
}

void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

GLogWriterOutput dropStructuredMessage(GLogLevelFlags, const GLogField*, gsize, gpointer)
{
    return G_LOG_WRITER_HANDLED;
}

// Whether the session bus knows an accessibility bus: the name
// org.a11y.Bus has an owner. Asked without starting anything (a call to
// the name itself could have D-Bus start the bus's launcher).
bool sessionHasAccessibilityBus()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* session = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!session) {
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(session, FALSE);
    const bool owned = dbus_bus_name_has_owner(session, "org.a11y.Bus", &error);
    dbus_error_free(&error);
    dbus_connection_close(session);
    dbus_connection_unref(session);
    return owned;
}

AtkObject* makeObject(GType type, AtkRole role, const char* name, AtkObject* parent)
{
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(object, nullptr);
    atk_object_set_role(object, role);
    atk_object_set_name(object, name);
    if (parent)
        atk_object_set_parent(object, parent);
    return object;
}

bool start(const accessibility::Window* given, bool askSessionBus)
{
    if (published || window)
        return published;
    window = given;
    // Nothing of the bridge's or GLib's reaches standard error, and none
    // of their warnings ends the program.
    g_log_set_default_handler(dropMessage, nullptr);
    g_log_set_writer_func(dropStructuredMessage, nullptr, nullptr);
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
    if (askSessionBus && !sessionHasAccessibilityBus())
        return false;

    const canvas::Application& app = window->host->application();
    application = makeObject(calc_application_get_type(), ATK_ROLE_APPLICATION, app.name ? app.name : "", nullptr);
    frame = makeObject(calc_frame_get_type(), ATK_ROLE_FRAME, "Calculator", application);
    for (std::size_t i = 0; i < app.buttons.size(); ++i) {
        AtkObject* button = makeObject(calc_button_get_type(), ATK_ROLE_PUSH_BUTTON, app.buttons[i].label, frame);
        reinterpret_cast<CalcButton*>(button)->index = static_cast<int>(i);
        buttons.push_back(button);
    }

    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = [] { return application; };
    util->get_toolkit_name = [] { return "FLTK"; };
    util->get_toolkit_version = [] { return "1.3"; };
    util->add_global_event_listener = addGlobalEventListener;
    util->remove_global_event_listener = removeGlobalEventListener;

    published = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    return published;
}

void focus(int button)
{
    if (button == focused)
        return;
    const int was = focused;
    focused = button;
    if (!published)
        return;
    if (was >= 0 && was < static_cast<int>(buttons.size()))
        atk_object_notify_state_change(buttons[static_cast<std::size_t>(was)], ATK_STATE_FOCUSED, FALSE);
    if (button >= 0 && button < static_cast<int>(buttons.size())) {
        AtkObject* now = buttons[static_cast<std::size_t>(button)];
        atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
        // The bridge's focus event, which screen readers speak.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_focus_tracker_notify(now);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

void waiting(bool now)
{
    if (now == active)
        return;
    active = now;
    if (!published)
        return;
    atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, now);
    g_signal_emit_by_name(frame, now ? "activate" : "deactivate");
}

void wait(int fd, double seconds)
{
    // Milliseconds, rounded up so that a wait never ends before its time.
    const double ms = std::ceil(seconds * 1000);
    int timeout = ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
    GMainContext* context = g_main_context_default();
    if (!published || !g_main_context_acquire(context)) {
        GPollFD only = {fd, G_IO_IN, 0};
        g_poll(&only, 1, timeout);
        return;
    }
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(8);
    gint glibTimeout = -1;
    gint n;
    while ((n = g_main_context_query(context, priority, &glibTimeout, fds.data(), static_cast<gint>(fds.size()))) >
           static_cast<gint>(fds.size()))
        fds.resize(static_cast<std::size_t>(n));
    fds.resize(static_cast<std::size_t>(n));
    fds.push_back({fd, G_IO_IN, 0});
    if (glibTimeout >= 0 && glibTimeout < timeout)
        timeout = glibTimeout;
    g_poll(fds.data(), static_cast<guint>(fds.size()), timeout);
    fds.pop_back();
    if (g_main_context_check(context, priority, fds.data(), n))
        g_main_context_dispatch(context);
    g_main_context_release(context);
}

void stop()
{
    if (!published)
        return;
    waiting(false);
    focus(-1);
    atk_bridge_adaptor_cleanup();
    published = false;
}

const accessibility::Bridge bridge = {accessibility::version, start, focus, waiting, wait, stop};

} // namespace

extern "C" [[gnu::visibility("default")]] const accessibility::Bridge* calculator_accessibility()
{
    return &bridge;
}
