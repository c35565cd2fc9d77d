#pragma once

#include <glib.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cancel.hpp"
#include "platform/task.hpp"

namespace velto::platform {

// Constructors rather than aggregates: g++ 12 copies an aggregate temporary
// inside co_await bitwise, so `co_await http.send({"GET", url})` would free
// its strings twice there; with constructors it is safe on any compiler.
struct HttpHeader {
  HttpHeader(std::string name, std::string value)
      : name(std::move(name)), value(std::move(value)) {}
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

// In the order they are sent or were received; a name may repeat.
using HttpHeaders = std::vector<HttpHeader>;

struct HttpBody {
  HttpBody(std::string contentType, std::string text)
      : contentType(std::move(contentType)), text(std::move(text)) {}
  std::string contentType;
  std::string text;
  bool operator==(const HttpBody&) const = default;
};

struct HttpRequest {
  HttpRequest(std::string method, std::string url, HttpHeaders headers = {},
              std::optional<HttpBody> body = std::nullopt)
      : method(std::move(method)),
        url(std::move(url)),
        headers(std::move(headers)),
        body(std::move(body)) {}
  std::string method;
  std::string url;
  HttpHeaders headers;
  std::optional<HttpBody> body;
  // Sending it twice does no harm (the server deduplicates it), so it may go
  // on a kept-alive connection: without this a POST always opens a new one.
  bool repeatable = false;
};

// Every failure of an exchange. Cancellation is not one of them: it throws
// Cancelled. A status other than 2xx is an answer, not a failure.
class HttpError : public std::runtime_error {
 public:
  enum class Kind {
    Refused,   // never sent: the connection policy, or a request that cannot be written
    Network,   // no connection, or the connection broke
    Timeout,   // the transport gave up waiting
    Protocol,  // the server's answer cannot be read
  };

  // `reason` is a short Czech sentence for people.
  HttpError(Kind kind, const std::string& reason) : std::runtime_error(reason), kind_(kind) {}

  Kind kind() const { return kind_; }
  std::string reason() const { return what(); }

 private:
  Kind kind_;
};

// Why the connection policy refused a URL.
struct ConnectionRefusal {
  enum class Kind {
    Malformed,  // not an absolute URL with a plain host name or address
    Scheme,     // neither https: nor http:
    UserInfo,   // carries a user name or password
    PlainHttp,  // http: to a host other than this machine
  };
  Kind kind;
  std::string reason;  // Czech, for people
};

// A URL the connection policy admitted, parsed once. The transport builds its
// request from this same parse, so the policy and the wire cannot disagree on
// the host.
class AllowedUrl {
 public:
  GUri* uri() const { return uri_.get(); }
  std::string_view scheme() const;  // "https" or "http"
  std::string_view host() const;
  std::string_view path() const;  // without the query

 private:
  friend std::variant<AllowedUrl, ConnectionRefusal> admitUrl(std::string_view url);
  struct Unref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
  };
  explicit AllowedUrl(GUri* uri) : uri_(uri) {}
  std::unique_ptr<GUri, Unref> uri_;
};

// The connection policy: HTTPS to any host; plain HTTP only to `localhost` or
// `127.0.0.1`, any port; nothing else. A URL carrying user-info is refused
// whatever its scheme: credentials never travel in a URL.
std::variant<AllowedUrl, ConnectionRefusal> admitUrl(std::string_view url);

// The same policy when only the verdict matters: the refusal, or nothing.
std::optional<ConnectionRefusal> checkConnectionPolicy(std::string_view url);

class HttpResponse {
 public:
  HttpResponse(int status, HttpHeaders headers) : status_(status), headers_(std::move(headers)) {}
  virtual ~HttpResponse() = default;
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  int status() const { return status_; }
  const HttpHeaders& headers() const { return headers_; }
  // The value of a header by case-insensitive name; a repeated header's values
  // joined by ", ".
  std::optional<std::string> header(std::string_view name) const;

  // The next piece of the body as the server sent it; nullopt at its end.
  // Cancelling a read ends the whole exchange: later reads throw Cancelled.
  // One read at a time.
  virtual Task<std::optional<std::string>> nextChunk(CancelToken token) = 0;

  // The rest of the body; more than `maxBytes` is a Protocol error.
  Task<std::string> readAll(CancelToken token, std::size_t maxBytes);

 private:
  int status_;
  HttpHeaders headers_;
};

// An HTTP client. Every implementation goes through send(), which applies the
// connection policy before anything leaves the device.
class Http {
 public:
  virtual ~Http() = default;

  // Throws HttpError(Refused) for a URL the policy refuses or a request that
  // cannot be written as given, before a byte is sent; HttpError for a failed
  // exchange; Cancelled when `token` is cancelled.
  Task<std::unique_ptr<HttpResponse>> send(HttpRequest request, CancelToken token = {});

 protected:
  virtual Task<std::unique_ptr<HttpResponse>> doSend(HttpRequest request, const AllowedUrl& url,
                                                     CancelToken token) = 0;
};

}  // namespace velto::platform
