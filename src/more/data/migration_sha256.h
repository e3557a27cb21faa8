// The staging side names the shared SHA-256 digest by its own name.
#pragma once

#include "core/utils/sha256.h"

namespace tarvello {

using MigrationSha256 = Sha256;

} // namespace tarvello
