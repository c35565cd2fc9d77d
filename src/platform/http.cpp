#include "platform/http.hpp"

#include <algorithm>

namespace velto::platform {

namespace {

constexpr std::string_view kMalformed = "Adresa serveru není platná.";
constexpr std::string_view kScheme = "Adresa serveru musí začínat https:// nebo http://.";
constexpr std::string_view kUserInfo = "Adresa serveru nesmí obsahovat jméno ani heslo.";
constexpr std::string_view kPlainHttp =
    "Nešifrované spojení (http://) je dovoleno jen na localhost a 127.0.0.1.";
constexpr std::string_view kBadRequest = "Požadavek nelze odeslat: obsahuje neplatnou hlavičku.";
constexpr std::string_view kTooLarge = "Odpověď serveru je příliš velká.";

// The flags libsoup itself parses HTTP URLs with, so the GUri we hand it needs
// no second parse on its side.
constexpr GUriFlags kHttpUriFlags =
    GUriFlags(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY |
              G_URI_FLAGS_ENCODED_FRAGMENT | G_URI_FLAGS_SCHEME_NORMALIZE);

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

bool isDnsName(std::string_view host) {
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_'; });
}

bool isIpv6Literal(std::string_view host) {
  return host.find(':') != std::string_view::npos &&
         std::all_of(host.begin(), host.end(),
                     [](char c) { return g_ascii_isxdigit(c) || c == ':' || c == '.'; });
}

// RFC 9110 token characters, as a method or a header name must be written.
bool isToken(std::string_view text) {
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return g_ascii_isalnum(c) || kExtra.find(c) != std::string_view::npos;
  });
}

// A value must not break out of its header line.
bool isFieldValue(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isWritable(const HttpRequest& request) {
  if (!isToken(request.method)) return false;
  for (const auto& header : request.headers) {
    if (!isToken(header.name) || !isFieldValue(header.value)) return false;
  }
  return !request.body || isFieldValue(request.body->contentType);
}

ConnectionRefusal refuse(ConnectionRefusal::Kind kind, std::string_view reason) {
  return ConnectionRefusal{kind, std::string(reason)};
}

// The authority exactly as written. GLib decodes %-escapes in a host and
// converts an international name before we could look at either.
std::string_view rawAuthority(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return {};
  rest.remove_prefix(2);
  return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

std::string_view AllowedUrl::scheme() const {
  return g_uri_get_scheme(uri_.get());
}

std::string_view AllowedUrl::host() const {
  return g_uri_get_host(uri_.get());
}

std::string_view AllowedUrl::path() const {
  return g_uri_get_path(uri_.get());
}

std::variant<AllowedUrl, ConnectionRefusal> admitUrl(std::string_view url) {
  using Kind = ConnectionRefusal::Kind;
  // Spaces and control characters never belong in a URL we send; GLib would
  // let some of them through into the host.
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return refuse(Kind::Malformed, kMalformed);
  }
  const std::string text(url);
  GUri* parsed = g_uri_parse(text.c_str(), kHttpUriFlags, nullptr);
  if (!parsed) return refuse(Kind::Malformed, kMalformed);
  AllowedUrl allowed(parsed);

  const std::string_view scheme = allowed.scheme();
  const bool https = scheme == "https";
  if (!https && scheme != "http") return refuse(Kind::Scheme, kScheme);
  if (g_uri_get_userinfo(parsed) != nullptr) return refuse(Kind::UserInfo, kUserInfo);

  const char* hostText = g_uri_get_host(parsed);
  const std::string_view host = hostText ? hostText : "";
  // A host must be written as it goes on the wire (ASCII, an international
  // name in its xn-- form), not left to decode the same everywhere.
  const std::string_view authority = rawAuthority(url);
  if (host.empty() ||
      std::any_of(authority.begin(), authority.end(),
                  [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; }) ||
      !(isDnsName(host) || isIpv6Literal(host))) {
    return refuse(Kind::Malformed, kMalformed);
  }
  if (!https && !equalsIgnoringCase(host, "localhost") && host != "127.0.0.1") {
    return refuse(Kind::PlainHttp, kPlainHttp);
  }
  return allowed;
}

std::optional<ConnectionRefusal> checkConnectionPolicy(std::string_view url) {
  auto verdict = admitUrl(url);
  if (auto* refusal = std::get_if<ConnectionRefusal>(&verdict)) return std::move(*refusal);
  return std::nullopt;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& header : headers_) {
    if (!equalsIgnoringCase(header.name, name)) continue;
    if (value) {
      *value += ", ";
      *value += header.value;
    } else {
      value = header.value;
    }
  }
  return value;
}

Task<std::string> HttpResponse::readAll(CancelToken token, std::size_t maxBytes) {
  std::string body;
  while (auto chunk = co_await nextChunk(token)) {
    if (chunk->size() > maxBytes - body.size()) {
      throw HttpError(HttpError::Kind::Protocol, std::string(kTooLarge));
    }
    body += *chunk;
  }
  co_return body;
}

Task<std::unique_ptr<HttpResponse>> Http::send(HttpRequest request, CancelToken token) {
  token.throwIfCancelled();
  auto verdict = admitUrl(request.url);
  if (auto* refusal = std::get_if<ConnectionRefusal>(&verdict)) {
    throw HttpError(HttpError::Kind::Refused, refusal->reason);
  }
  if (!isWritable(request)) throw HttpError(HttpError::Kind::Refused, std::string(kBadRequest));
  const AllowedUrl url = std::move(std::get<AllowedUrl>(verdict));
  co_return co_await doSend(std::move(request), url, std::move(token));
}

}  // namespace velto::platform
