/*
 * Fills a buffer from getrandom(2), looping because one call may deliver fewer bytes than asked or
 * be interrupted by a signal; any other failure throws std::system_error carrying errno.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace velto::platform {

void randomBytes(void* out, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(out);
  while (size > 0) {
    const ssize_t got = getrandom(at, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    // Advance past what arrived and ask again for only the rest.
    at += got;
    size -= static_cast<std::size_t>(got);
  }
}

}  // namespace velto::platform
