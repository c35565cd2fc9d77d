#pragma once

#include <libsoup/soup.h>

#include "platform/executor.hpp"
#include "platform/http.hpp"

namespace velto::platform {

// Http on libsoup 3. Its callbacks arrive on the thread-default main context
// of the thread that sends, which must be the context `executor` runs.
// Redirects are never followed: a 3xx is handed back as it came, so no request
// reaches a host the connection policy did not see. Headers are never logged:
// they carry the device's bearer token.
class SoupHttp final : public Http {
 public:
  explicit SoupHttp(Executor& executor);
  ~SoupHttp() override;
  SoupHttp(const SoupHttp&) = delete;
  SoupHttp& operator=(const SoupHttp&) = delete;

 protected:
  Task<std::unique_ptr<HttpResponse>> doSend(HttpRequest request, const AllowedUrl& url,
                                             CancelToken token) override;

 private:
  Executor& executor_;
  SoupSession* session_;          // HTTPS: the system's proxy settings apply
  SoupSession* loopbackSession_;  // plain HTTP to this machine: never through a proxy
};

}  // namespace velto::platform
