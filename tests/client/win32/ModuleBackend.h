#pragma once

#include <memory>

#include "client/LookupBackend.h"

namespace orvdsc::test {

// The module's own resources and string table, through the Windows resource helpers.
std::unique_ptr<LookupBackend> MakeModuleBackend();

} // namespace orvdsc::test
