#pragma once

#include <glib.h>

#include <functional>

namespace orvdsc::test {

// Iterates `context` until `done` holds or `seconds` have passed; true when `done` held. Waits on
// the context's own events (and one timer for the deadline), never on a sleep.
inline bool RunUntil(GMainContext* context, const std::function<bool()>& done, double seconds) {
    bool expired = false;
    GSource* deadline = g_timeout_source_new(static_cast<guint>(seconds * 1000));
    g_source_set_callback(
        deadline,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(deadline, context);
    while (!done() && !expired) {
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(deadline);
    g_source_unref(deadline);
    return done();
}

} // namespace orvdsc::test
