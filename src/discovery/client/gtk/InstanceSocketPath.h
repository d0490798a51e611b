#pragma once

#include <optional>
#include <string>

namespace orvdsc {

// Where the single-instance socket of this user lives. Only a directory that no other user can
// enter will do: anyone who could put a socket there first could stand in for the first
// instance, or keep the second one from finding it.
//
// The session's runtime directory (`runtimeDir`, from $XDG_RUNTIME_DIR) is used when it is an
// absolute path to a directory, not a link, that this user owns with mode 0700. Otherwise the
// fallback `<fallbackRoot>/orvdsc-<uid>` is used, made with mode 0700 when it is missing. A
// fallback that exists but is not such a directory (another user made it first, or its mode
// lets others in) is refused and left alone.
struct InstanceSocketPlace {
    std::string path;          // `<directory>/<name>`; empty when no directory serves
    bool usedFallback = false; // the runtime directory was unset or refused
};

InstanceSocketPlace FindInstanceSocketPlace(const std::string& name,
                                            const std::optional<std::string>& runtimeDir,
                                            const std::string& fallbackRoot);

// Whether `path` is a directory, not a link, owned by this process's user with mode 0700.
bool IsPrivateDirectory(const std::string& path);

} // namespace orvdsc
