/*
 * Splits a NULL-terminated option list in one pass. Entries starting with "mcast-all:" or
 * "rcvbuf-try:" stay with the engine, and every other entry goes to the channel unchanged. An
 * "mcast:" entry that decodes with a nonzero interface also records that interface for
 * per-interface sends. Allocation failure in any vector leaves split empty and returns
 * out-of-memory.
 */
#include "discovery/engine/EngineOptions.h"

#include <cstring>
#include <new>

#include "discovery/engine/SocketOption.h"
#include "discovery/engine/SocketUtil.h"
#include "text/Status.h"
#include "text/Unsigned32.h"

namespace orvdsc {

namespace {

constexpr char EVERY_INTERFACE[] = "mcast-all:";
constexpr char RECEIVE_BUFFER_WISH[] = "rcvbuf-try:";

bool HasPrefix(const char* text, const char* prefix, std::size_t length) {
    return std::strncmp(text, prefix, length) == 0;
}

} // namespace

int SplitEngineOptions(const char* const* options, EngineOptions& split) {
    // Clearing first ensures no entries from an earlier call remain.
    split = EngineOptions{};
    try {
        for (const char* const* option = options; *option != nullptr; ++option) {
            const char* text = *option;
            if (HasPrefix(text, EVERY_INTERFACE, sizeof EVERY_INTERFACE - 1)) {
                uint32_t group = 0;
                static_cast<void>(ResolveAddress(text + sizeof EVERY_INTERFACE - 1, group));
                split.everyInterfaceGroups.push_back(group);
                continue;
            }
            if (HasPrefix(text, RECEIVE_BUFFER_WISH, sizeof RECEIVE_BUFFER_WISH - 1)) {
                split.receiveBufferWishes.push_back(
                    ReadUnsigned32(text + sizeof RECEIVE_BUFFER_WISH - 1));
                continue;
            }
            SocketOption decoded;
            if (DecodeSocketOption(text, decoded) == ST_OK && decoded.kind == SocketOption::MCAST &&
                decoded.interfaceAddress != 0) {
                split.sendInterfaces.push_back(decoded.interfaceAddress);
            }
            split.channelOptions.push_back(text);
        }
        // The closing NULL lets UdpChannel::Open walk the list the same way as the input.
        split.channelOptions.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        split = EngineOptions{};
        return ST_NO_MEMORY;
    }
    return ST_OK;
}

} // namespace orvdsc
