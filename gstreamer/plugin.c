/* The Brenvo plugin: the elements brenvoenc and brenvodec. */
#include <gst/gst.h>

#include "brenvo_caps.h"
#include "brenvodec.h"
#include "brenvoenc.h"

static gboolean
plugin_init (GstPlugin * plugin)
{
  gboolean ok = FALSE;

  ok |= GST_ELEMENT_REGISTER (brenvoenc, plugin);
  ok |= GST_ELEMENT_REGISTER (brenvodec, plugin);
  return ok;
}

/* VERSION, PACKAGE and GST_PACKAGE_ORIGIN come from the build: the
 * project's version and name. */
GST_PLUGIN_DEFINE (GST_VERSION_MAJOR, GST_VERSION_MINOR, brenvo,
    "Brenvo 8 kbit/s speech codec: encoder and decoder for audio/G729 frames",
    plugin_init, VERSION, "BSD", PACKAGE, GST_PACKAGE_ORIGIN)
