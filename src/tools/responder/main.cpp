/*
 * Entry point of the responder daemon; hands the command line to RunResponder.
 */
#include "tools/responder/ResponderCommand.h"

int main(int argc, char** argv) {
    return orvdsc::RunResponder(argc, argv);
}
