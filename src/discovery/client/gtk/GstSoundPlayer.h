#pragma once

#include "discovery/client/WindowServices.h"

#include <cstddef>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace orvdsc {

// Plays one RIFF WAVE image from memory through GStreamer, in the background:
//   giostreamsrc ! wavparse ! audioconvert ! audioresample ! <sink>
// Play() never blocks the caller (state changes run on GStreamer's own threads) and never
// queues: while a sound is still playing, a new request is dropped, and any error (no audio
// device, a damaged image, a missing plugin) ends that sound silently. A desktop whose event
// sounds are switched off (GtkSettings "gtk-enable-event-sounds") hears nothing: the request is
// dropped. Main thread only; the bus is watched on the thread-default main context.
class GstSoundPlayer : public SoundPlayer {
  public:
    // `sinkName` is the GStreamer element that outputs the sound ("autoaudiosink" in the
    // program; tests pass "fakesink").
    explicit GstSoundPlayer(std::string sinkName = "autoaudiosink");
    ~GstSoundPlayer() override;
    GstSoundPlayer(const GstSoundPlayer&) = delete;
    GstSoundPlayer& operator=(const GstSoundPlayer&) = delete;

    // Starts the sound; the bytes are read where they lie and must stay valid until it ends.
    void PlayWave(const unsigned char* bytes, std::size_t size) override;

    // PlayWave that says whether the sound was started or dropped (busy, nothing to play, event
    // sounds off, no pipeline).
    [[nodiscard]] bool Play(const unsigned char* bytes, std::size_t size);

    bool IsPlaying() const { return pipeline != nullptr; }

    // Counts for tests: sounds that played to their end, and sounds that ended in an error.
    unsigned Completed() const { return completed; }
    unsigned Failed() const { return failed; }

  private:
    static int OnBusMessage(GstBus* bus, GstMessage* message, void* data);
    GstElement* BuildPipeline(const unsigned char* bytes, std::size_t size);
    void Finish(bool succeeded);

    std::string sinkName;
    GstElement* pipeline = nullptr;
    unsigned busWatch = 0;
    unsigned completed = 0;
    unsigned failed = 0;
};

} // namespace orvdsc
