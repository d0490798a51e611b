/*
 * Runs the benchmark's devices in a process of its own. The Avahi service is published first, and
 * the run stops with status 1 if the daemon does not take it within 10 s. Next, a UPnP root device
 * is created from a description written to a temporary folder and bound to the device address. The
 * process then prints a ready line with the device's location, runs the default context until
 * SIGTERM, and marks the device unavailable before returning.
 */
#include "DeviceHost.h"

#include <glib-unix.h>
#include <libgupnp/gupnp.h>

#include <csignal>
#include <cstdio>

#include "discovery/sources/glib/GlibHandles.h"
#include "sources/AvahiPublisher.h"
#include "sources/LoopWait.h"
#include "sources/NamespaceRig.h"

namespace orvdsc::test {
namespace {

// The UDN is built from the same name as the friendlyName, for example "uuid:bench-ssdp-1".
std::string Description() {
    return std::string("<?xml version=\"1.0\"?>\n"
                       "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
                       "  <specVersion><major>1</major><minor>0</minor></specVersion>\n"
                       "  <device>\n"
                       "    <deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>\n"
                       "    <friendlyName>") +
           BENCH_SSDP_NAME +
           "</friendlyName>\n"
           "    <manufacturer>Bench</manufacturer><modelName>Bench</modelName>\n"
           "    <UDN>uuid:" +
           BENCH_SSDP_NAME +
           "-1</UDN>\n"
           "    <presentationURL>/ssdp/index.html</presentationURL>\n"
           "  </device>\n</root>\n";
}

// Runs as a main-context source rather than inside the signal handler; returning G_SOURCE_REMOVE
// drops it after the first SIGTERM.
gboolean OnTerm(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

} // namespace

int RunDeviceHost() {
    GMainContext* context = g_main_context_default();
    AvahiPublisher publisher(context);
    if (!RunUntil(
            context, [&] { return publisher.Running(); }, 10) ||
        !publisher.Publish(BENCH_DNSSD_NAME, "_http._tcp", 8080, {"path=/dnssd/"})) {
        std::fprintf(stderr, "device host: the Avahi daemon did not take the service\n");
        return 1;
    }
    // Declared before the root device, so the folder is destroyed after it.
    TempFolder folder;
    folder.Write("bench.xml", Description());
    GError* error = nullptr;
    GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(DEVICE_ADDRESS));
    GObjectPtr<GUPnPContext> device(
        gupnp_context_new_for_address(address.get(), 0, GSSDP_UDA_VERSION_1_0, &error));
    GObjectPtr<GUPnPRootDevice> root(
        device ? gupnp_root_device_new(device.get(), "bench.xml", folder.Path().c_str(), &error)
               : nullptr);
    // If the address or context failed, `error` can still be null here, and the message then shows
    // "?".
    if (!root) {
        std::fprintf(stderr, "device host: no UPnP device: %s\n",
                     error != nullptr ? error->message : "?");
        return 1;
    }
    gupnp_root_device_set_available(root.get(), TRUE);
    std::printf("ready %s\n", gupnp_device_info_get_location(GUPNP_DEVICE_INFO(root.get())));
    // The parent waits for this line, and stdout to a pipe is buffered, so it must be flushed.
    std::fflush(stdout);
    bool stop = false;
    g_unix_signal_add(SIGTERM, &OnTerm, &stop);
    // Blocks until a source is ready; only OnTerm sets `stop`.
    while (!stop) {
        g_main_context_iteration(context, TRUE);
    }
    gupnp_root_device_set_available(root.get(), FALSE);
    return 0;
}

} // namespace orvdsc::test
