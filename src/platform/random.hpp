#pragma once

#include <cstddef>

namespace velto::platform {

// Fills `out` from the kernel's cryptographic random source (getrandom(2)),
// the only random source for ids, codes and tokens.
void randomBytes(void* out, std::size_t size);

}  // namespace velto::platform
