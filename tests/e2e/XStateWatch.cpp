// solvaret_x_state_watch: prints every _NET_WM_STATE a client asks for on the X display of
// DISPLAY, for a window manager that rewrites the property itself (as weston's XWayland one
// does). Each new top-level window is watched from its creation on: a property it is given
// ("property WINDOW ATOM ..."), and a request to the window manager ("message WINDOW ACTION
// ATOM ATOM"). "ready" once it watches. Runs until it is stopped.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::string(name).size(), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
    std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
    if (!reply)
        return std::to_string(atom);
    return {xcb_get_atom_name_name(reply.get()),
            static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

// Prints "property WINDOW ATOM ..." for the window's _NET_WM_STATE, when it has one.
void PrintState(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64),
                               nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return;
    char id[16];
    std::snprintf(id, sizeof id, "%x", window);
    std::string line = std::string("property 0x") + id;
    const auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < n; ++i)
        line += " " + AtomName(c, atoms[i]);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "solvaret_x_state_watch: cannot connect to the X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t state = Intern(c, "_NET_WM_STATE");
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, created->window, XCB_CW_EVENT_MASK, &mask);
            // A client that sets the state at once may have set it before the watch began:
            // read it once now; a later change comes as an event.
            PrintState(c, created->window, state);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (changed->atom == state && changed->state == XCB_PROPERTY_NEW_VALUE)
                PrintState(c, changed->window, state);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type != state || message->format != 32)
                break;
            std::printf("message 0x%x %u %s %s\n", message->window, message->data.data32[0],
                        AtomName(c, message->data.data32[1]).c_str(),
                        AtomName(c, message->data.data32[2]).c_str());
            std::fflush(stdout);
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    return 0;
}
