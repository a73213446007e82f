#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// What a window manager's ping needs of a display connection. Qt answers a
// ping to the root window, to those who listen for the root's own changes
// or redirect its children's (the window manager): anyone may listen, so
// the connection listens there.
struct WmPingLink
{
    xcb_window_t root = XCB_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;

    static xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    static WmPingLink listen(xcb_connection_t *c, int screen)
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && screens.rem; ++i)
            xcb_screen_next(&screens);
        WmPingLink link;
        link.root = screens.data->root;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, link.root, XCB_CW_EVENT_MASK, &mask);
        link.protocols = internAtom(c, "WM_PROTOCOLS");
        link.ping = internAtom(c, "_NET_WM_PING");
        return link;
    }
};
