#include "discovery/client/gtk/GstSoundPlayer.h"

#include <gio/gio.h>
#include <gst/gst.h>
#include <gtk/gtk.h>

namespace orvdsc {

namespace {

void SetPlaying(GstElement* element, gpointer) {
    gst_element_set_state(element, GST_STATE_PLAYING);
}

void SetNull(GstElement* element, gpointer) {
    gst_element_set_state(element, GST_STATE_NULL);
}

// The desktop's switch for event sounds, read at each sound so that a change applies at once.
// Without a display there is no desktop setting, and nothing keeps the sound back.
bool EventSoundsEnabled() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return true;
    }
    gboolean enabled = TRUE;
    g_object_get(settings, "gtk-enable-event-sounds", &enabled, nullptr);
    return enabled != FALSE;
}

} // namespace

GstSoundPlayer::GstSoundPlayer(std::string sink) : sinkName(std::move(sink)) {
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
}

GstSoundPlayer::~GstSoundPlayer() {
    if (pipeline != nullptr) {
        g_source_remove(busWatch);
        // Shutting down synchronously here is bounded: the sound is a few milliseconds long and
        // the sink is told to stop at once.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

GstElement* GstSoundPlayer::BuildPipeline(const unsigned char* wave, std::size_t size) {
    GstElement* bin = gst_pipeline_new("discovery-sound");
    GstElement* source = gst_element_factory_make("giostreamsrc", nullptr);
    GstElement* parse = gst_element_factory_make("wavparse", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = gst_element_factory_make(sinkName.c_str(), nullptr);
    GstElement* parts[] = {source, parse, convert, resample, sink};
    bool complete = true;
    for (GstElement* part : parts) {
        if (part == nullptr) {
            complete = false;
        } else {
            gst_bin_add(GST_BIN(bin), part);
        }
    }
    if (!complete || !gst_element_link_many(source, parse, convert, resample, sink, nullptr)) {
        gst_object_unref(bin);
        return nullptr;
    }
    GInputStream* stream =
        g_memory_input_stream_new_from_data(wave, static_cast<gssize>(size), nullptr);
    g_object_set(source, "stream", stream, nullptr);
    g_object_unref(stream);
    return bin;
}

void GstSoundPlayer::PlayWave(const unsigned char* bytes, std::size_t size) {
    static_cast<void>(Play(bytes, size));
}

bool GstSoundPlayer::Play(const unsigned char* bytes, std::size_t size) {
    if (pipeline != nullptr || bytes == nullptr || size == 0 || !EventSoundsEnabled()) {
        return false;
    }
    pipeline = BuildPipeline(bytes, size);
    if (pipeline == nullptr) {
        ++failed;
        return false;
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    busWatch = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(OnBusMessage), this);
    gst_object_unref(bus);
    // The state change may wait for an audio server; GStreamer runs it on its own thread.
    gst_element_call_async(pipeline, SetPlaying, nullptr, nullptr);
    return true;
}

int GstSoundPlayer::OnBusMessage(GstBus*, GstMessage* message, void* data) {
    auto* self = static_cast<GstSoundPlayer*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        self->Finish(true);
        return G_SOURCE_REMOVE;
    case GST_MESSAGE_ERROR:
        self->Finish(false);
        return G_SOURCE_REMOVE;
    default:
        return G_SOURCE_CONTINUE;
    }
}

void GstSoundPlayer::Finish(bool succeeded) {
    (succeeded ? completed : failed) += 1;
    GstElement* done = pipeline;
    pipeline = nullptr;
    busWatch = 0;
    // Torn down on GStreamer's thread; the pipeline is released after its state change there.
    gst_element_call_async(done, SetNull, done, [](gpointer element) {
        gst_object_unref(static_cast<GstElement*>(element));
    });
}

} // namespace orvdsc
