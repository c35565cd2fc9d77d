/*
 * Wraps libsoup for the live API: it limits request sizes early, writes JSON answers, and reads
 * headers, bodies, path segments and queries. limitRequests hooks each new message's got-headers
 * signal, so oversize headers or an oversize announced body are answered before any handler runs.
 * requestBody checks the size again for bodies sent without a length. HeldMessage keeps a
 * reference to a paused message and records libsoup's "finished" signal, so delayed callbacks can
 * tell whether the client is still there before they touch it.
 */
#include "http_util.hpp"

#include <cstring>

#include "shared/live/protocol.hpp"

namespace velto::server {

namespace {

// Estimates the header block's size on the wire without the request line; "Host: a" counts 4 + 1 +
// 4 = 9.
std::size_t headerBytes(SoupMessageHeaders* headers) {
  std::size_t total = 0;
  SoupMessageHeadersIter it;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&it, headers);
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    total += std::strlen(name) + std::strlen(value) + 4;  // ": " and CRLF
  }
  return total;
}

void onGotHeaders(SoupServerMessage* msg, gpointer) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  // Headers are checked first, and the body only when a Content-Length is declared; a chunked body
  // is left to requestBody.
  if (headerBytes(headers) > kMaxRequestHeaderBytes) {
    answerRefusal(msg, refuse::headersTooLarge());
  } else if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
             static_cast<std::size_t>(soup_message_headers_get_content_length(headers)) >
                 kMaxRequestBodyBytes) {
    answerRefusal(msg, refuse::bodyTooLarge());
  }
}

void onRequestStarted(SoupServer*, SoupServerMessage* msg, gpointer) {
  // got-headers is a per-message signal, so it is connected as each request starts.
  g_signal_connect(msg, "got-headers", G_CALLBACK(&onGotHeaders), nullptr);
}

}  // namespace

void limitRequests(SoupServer* server) {
  g_signal_connect(server, "request-started", G_CALLBACK(&onRequestStarted), nullptr);
}

void answerJson(SoupServerMessage* msg, int status, const nlohmann::json& body) {
  answerJsonText(msg, status, body.dump());
}

void answerJsonText(SoupServerMessage* msg, int status, const std::string& text) {
  soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
  // SOUP_MEMORY_COPY has libsoup copy the bytes, so `text` may go away once this returns.
  soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

void answerRefusal(SoupServerMessage* msg, const Refused& refused) {
  answerJson(msg, refused.status(), refused.body());
}

std::optional<std::string> requestHeader(SoupServerMessage* msg, const char* name) {
  const char* value =
      soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
  // A missing header gives nullopt, which callers keep apart from an empty value.
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string requestBody(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  // Flattening returns a new GBytes reference, which is released after the bytes are copied; a
  // null data pointer (empty body) becomes "".
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  if (text.size() > kMaxRequestBodyBytes) throw refuse::bodyTooLarge();
  return text;
}

std::string requestJsonText(SoupServerMessage* msg) {
  std::string text = requestBody(msg);
  // The depth is checked on the raw text, before anything parses it.
  if (!shared::jsonDepthWithin(text)) {
    throw refuse::badRequest("the JSON nests deeper than " +
                             std::to_string(shared::MAX_JSON_DEPTH) + " levels");
  }
  return text;
}

std::optional<std::vector<std::string>> pathSegments(SoupServerMessage* msg) {
  const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
  std::vector<std::string> segments;
  // Empty pieces are skipped, so "//api//live/" gives ["api", "live"].
  gchar** parts = g_strsplit(path ? path : "", "/", -1);
  bool ok = true;
  for (gchar** p = parts; *p; ++p) {
    if (**p == '\0') continue;
    // Passing "/" as illegal makes an encoded slash (%2F), like a malformed escape, return null,
    // and that fails the whole path.
    gchar* decoded = g_uri_unescape_string(*p, "/");
    if (!decoded) {
      ok = false;
      break;
    }
    segments.emplace_back(decoded);
    g_free(decoded);
  }
  g_strfreev(parts);
  if (!ok) return std::nullopt;
  return segments;
}

std::map<std::string, std::string> queryParams(SoupServerMessage* msg) {
  std::map<std::string, std::string> params;
  const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
  if (!query) return params;
  // WWW_FORM decoding turns '+' into a space; an unparsable query gives an empty map.
  GHashTable* table = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
  if (!table) return params;
  GHashTableIter it;
  gpointer key, value;
  g_hash_table_iter_init(&it, table);
  while (g_hash_table_iter_next(&it, &key, &value)) {
    params[static_cast<const char*>(key)] = static_cast<const char*>(value);
  }
  g_hash_table_unref(table);
  return params;
}

// The extra reference keeps the message alive while it waits, and finished_ records a client that
// went away.
HeldMessage::HeldMessage(SoupServerMessage* msg) : msg_(SOUP_SERVER_MESSAGE(g_object_ref(msg))) {
  handler_ = g_signal_connect(msg_, "finished", G_CALLBACK(&HeldMessage::onFinished), this);
}

HeldMessage::~HeldMessage() {
  // Disconnecting before the unref keeps onFinished from ever reaching a destroyed HeldMessage;
  // this is also why the class cannot be copied.
  g_signal_handler_disconnect(msg_, handler_);
  g_object_unref(msg_);
}

void HeldMessage::onFinished(SoupServerMessage*, gpointer self) {
  static_cast<HeldMessage*>(self)->finished_ = true;
}

}  // namespace velto::server
