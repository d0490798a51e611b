#pragma once

#include "discovery/engine/DiscoveryConfig.h"

#include <cstddef>
#include <cstdint>

// What a build of the program shows and how it behaves: its resources, its string table and
// the built-in defaults of discovery. Nothing else configures the program. Each content library
// (the shipping one and the variants used by tests) defines GetProgramContent; a program links
// exactly one of them, so a variant is a separate executable and the shipping binary carries no
// switch for test content.
namespace orvdsc {

// One resource: type and name as stored (upper case); look-ups ignore case (ContentStore).
struct ResourceEntry {
    const char* type;
    const char* name;
    const unsigned char* data;
    uint32_t size;
};

// One string-table entry: UTF-8 text, never empty (an empty entry is simply left out).
struct StringEntry {
    uint32_t id;
    const char* text;
};

struct ProgramContent {
    const char* variant; // "shipping", or the name of a test variant
    const ResourceEntry* resources;
    std::size_t resourceCount;
    const StringEntry* strings;
    std::size_t stringCount;
    // The built-in defaults of discovery; nullptr for the shipping defaults. String-table
    // entries 21 and 22 and the resource LIST CLASS override parts of them at each start.
    const DiscoveryConfig* discovery;
};

// The content linked into this program. Defined by the content library, not by orvdsc_client.
const ProgramContent& GetProgramContent();

} // namespace orvdsc
