// Writes the endpoint template's compiled bytes from the hand-checked fixture, for builds made
// before the template compiler can produce them. Usage: orvdsc-fixture-body OUTPUT
#include "fixtures/BodyTemplate.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvdsc-fixture-body OUTPUT\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    const auto size = orvdsc::fixtures::kBodyTemplateSize;
    if (file == nullptr || std::fwrite(orvdsc::fixtures::kBodyTemplate, 1, size, file) != size ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
