/*
 * Builds a libpulse context, still unconnected, with shared memory turned off through its property
 * list.
 */
#include "pulse_context.h"

#include <pulse/proplist.h>

namespace sonvia {

pa_context *newUnsharedContext(pa_mainloop_api *api, const char *name)
{
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    pa_context *context = pa_context_new_with_proplist(api, name, properties);
    // The context keeps its own copy, so the list is freed here even when creation failed.
    pa_proplist_free(properties);
    return context;
}

} // namespace sonvia
