#include "tools/tmplc/PlatformFiles.h"
#include "tools/tmplc/TmplcCommand.h"

#include <iostream>
#include <string_view>
#include <vector>

// The template compiler's front end: everything but the argument hand-over lives in the library
// so that tests drive the same code.
int main(int argc, char** argv) {
    orvdsc::tmplc::UseBinaryStandardStreams();
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status = orvdsc::tmplc::RunTmplc(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? status : 2;
}
