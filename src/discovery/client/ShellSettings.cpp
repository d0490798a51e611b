/*
 * Fills ShellSettings from the string table; the not-found page and the sound timing are parsed as
 * numbers with ReadUnsigned32. Only a not-found URL without its time makes loading fail.
 */
#include "discovery/client/ShellSettings.h"

#include "discovery/client/ContentStore.h"
#include "text/Unsigned32.h"

namespace orvdsc {

bool LoadSettings(const ContentStore& content, ShellSettings& settings) {
    settings.insertAnchor = content.LoadStringAlloc(IDS_INSERT_ANCHOR);
    settings.elementClass = content.LoadStringAlloc(IDS_ELEMENT_CLASS);
    settings.introElementId = content.LoadStringAlloc(IDS_INTRO_ELEMENT);

    settings.notFoundUrl = content.LoadStringAlloc(IDS_NOT_FOUND_URL);
    if (settings.notFoundUrl) {
        std::optional<std::string> seconds = content.LoadStringAlloc(IDS_NOT_FOUND_SECONDS);
        if (!seconds) {
            // A not-found page without a time would never be shown; the build is broken.
            settings.notFoundUrl.reset();
            return false;
        }
        // The time is read only when the URL is present; otherwise notFoundSeconds keeps 0.
        settings.notFoundSeconds = ReadUnsigned32(seconds->c_str());
    }

    std::optional<std::string> timing = content.LoadStringAlloc(IDS_SOUND_TIMING);
    if (!timing) {
        // Without string 25 there is no sound, and quietPeriod keeps its default of 100.
        settings.soundInterval = 0;
    } else {
        const char* end = nullptr;
        // A text like "500:2000" takes soundInterval from the part before the colon and
        // quietPeriod from the part after it; without a colon quietPeriod keeps 100.
        settings.soundInterval = ReadUnsigned32(timing->c_str(), 0, &end);
        if (*end == ':') {
            settings.quietPeriod = ReadUnsigned32(end + 1);
        }
    }
    return true;
}

} // namespace orvdsc
