/*
 * Passes the command line to RunScan; its result is the exit status.
 */
#include "tools/scan/ScanCommand.h"

int main(int argc, char** argv) {
    return orvdsc::RunScan(argc, argv);
}
