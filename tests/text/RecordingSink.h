#pragma once

#include "text/ByteSink.h"

#include <string>
#include <vector>

namespace orvdsc::test {

// A sink that keeps every Write apart, so tests can check how output was cut into writes, and
// that can be told to fail from a given Write on.
class RecordingSink : public ByteSink {
  public:
    int Write(uint32_t length, const void* bytes) override {
        if (failAt >= 0 && static_cast<int>(writes.size()) >= failAt) {
            return failStatus;
        }
        writes.emplace_back(static_cast<const char*>(bytes), length);
        return 0;
    }

    std::string Text() const {
        std::string all;
        for (const std::string& write : writes) {
            all += write;
        }
        return all;
    }

    std::vector<std::string> writes;
    int failAt = -1; // index of the first Write that fails; -1: none fails
    int failStatus = 7;
};

} // namespace orvdsc::test
