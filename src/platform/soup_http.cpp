/*
 * Implements Http on libsoup by turning each GIO asynchronous call into something a coroutine can
 * await. doSend builds a SoupMessage from the admitted URI, picks a session by scheme and awaits
 * soup_session_send_async; the stream it yields is wrapped in a SoupResponse whose nextChunk
 * awaits reads of up to 16 KiB. The send and every read share one GCancellable, so cancelling any
 * of them, or destroying a response before its body ends, ends the whole exchange. GError results
 * pass through throwFailure, which turns them into Cancelled or an HttpError of a matching kind.
 */
#include "platform/soup_http.hpp"

#include <exception>
#include <string_view>
#include <utility>

#include "platform/async.hpp"

namespace velto::platform {

namespace {

constexpr const char* kUserAgent = "velto-hall/0.3.0";
// An upper bound per read; a chunk may come back shorter.
constexpr gsize kChunkBytes = 16 * 1024;
// The event stream keeps one connection for itself; commands and view reads
// must not queue behind each other on the rest.
constexpr int kConnectionsPerHost = 6;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, ObjectUnref>;

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Bytes = std::unique_ptr<GBytes, BytesUnref>;

// One exchange has one cancellable: the send and every body read use it, so
// cancelling any of them ends the exchange and closes its connection.
using SharedCancellable = std::shared_ptr<GCancellable>;

// Shared because the cancel hook, each pending GioCall and the response all hold it; the last
// holder drops the GObject reference.
SharedCancellable newCancellable() {
  return SharedCancellable(g_cancellable_new(), [](GCancellable* c) { g_object_unref(c); });
}

// Reason "X" becomes "X: <GError message>", or "X." when there is no error or its message is
// empty.
std::string withDetail(std::string_view reason, const GError* error) {
  std::string text(reason);
  if (error && error->message && *error->message) {
    text += ": ";
    text += error->message;
  } else {
    text += ".";
  }
  return text;
}

// Takes ownership of `error` and throws what it means.
[[noreturn]] void throwFailure(GError* error, bool midBody) {
  // Owning the error first frees it on every throw below.
  std::unique_ptr<GError, void (*)(GError*)> owned(error, g_error_free);
  using Kind = HttpError::Kind;
  // Cancellation is tested first so it always surfaces as Cancelled, never as an HttpError.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) throw Cancelled();
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    throw HttpError(Kind::Timeout, withDetail("Server neodpověděl včas", error));
  }
  // Session errors and invalid data are Protocol whether or not the body had started.
  if (error->domain == SOUP_SESSION_ERROR ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA)) {
    throw HttpError(Kind::Protocol, withDetail("Odpověď serveru nelze přečíst", error));
  }
  // Once the body is flowing, any remaining failure counts as a broken connection; the resolver
  // and TLS cases below apply only while connecting.
  if (midBody) {
    throw HttpError(Kind::Network, withDetail("Spojení se serverem bylo přerušeno", error));
  }
  if (error->domain == G_RESOLVER_ERROR) {
    throw HttpError(Kind::Network, withDetail("Server se nepodařilo najít", error));
  }
  if (error->domain == G_TLS_ERROR) {
    throw HttpError(Kind::Network,
                    withDetail("Zabezpečené spojení se serverem se nezdařilo", error));
  }
  throw HttpError(Kind::Network, withDetail("Spojení se serverem se nezdařilo", error));
}

// One GIO call awaited by a coroutine. A call whose cancellable was cancelled
// answers nobody: its waiter has already ended with Cancelled, or is gone.
// The answer is also dropped when it arrives from inside g_cancellable_cancel.
template <typename T>
struct GioCall {
  using Finish = T (*)(GObject*, GAsyncResult*);
  Resolver<T> resolver;
  SharedCancellable cancellable;
  Finish finish;

  // Takes back the GioCall allocated in awaitGio, so it is deleted on every path. finish runs even
  // after cancellation so the GIO result and its GError are consumed.
  static void ready(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<GioCall> call(static_cast<GioCall*>(data));
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(call->finish(source, result));
    } catch (...) {
      error = std::current_exception();
    }
    // A cancelled call answers nobody: its waiter has already ended, so the value or exception is
    // dropped here.
    if (g_cancellable_is_cancelled(call->cancellable.get())) return;
    if (error) {
      call->resolver.fail(error);
    } else {
      call->resolver.resolve(std::move(*value));
    }
  }
};

// Awaits one GIO call: `start(cancellable, callback, data)` begins it, `finish`
// turns its result into a value or throws.
template <typename T, typename Start>
CallbackAwaiter<T> awaitGio(Executor& executor, CancelToken token, SharedCancellable cancellable,
                            typename GioCall<T>::Finish finish, Start start) {
  return awaitCallback<T>(
      executor, std::move(token), [cancellable, finish, start](Resolver<T> resolver) {
        // Cancelling the token cancels the shared GCancellable, which makes GIO finish the call
        // with G_IO_ERROR_CANCELLED.
        resolver.onCancel([cancellable] { g_cancellable_cancel(cancellable.get()); });
        start(cancellable.get(), &GioCall<T>::ready, new GioCall<T>{resolver, cancellable, finish});
      });
}

// midBody is false: a failure here happened before any body arrived.
Ref<GInputStream> finishSend(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!stream) throwFailure(error, false);
  return Ref<GInputStream>(stream);
}

// midBody is true; a read at the end of the stream gives empty bytes, not an error.
Bytes finishRead(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!bytes) throwFailure(error, true);
  return Bytes(bytes);
}

HttpHeaders responseHeaders(SoupMessage* message) {
  HttpHeaders headers;
  soup_message_headers_foreach(
      soup_message_get_response_headers(message),
      [](const char* name, const char* value, gpointer data) {
        // Each header becomes its own entry, so a repeated name stays repeated.
        static_cast<HttpHeaders*>(data)->push_back({name, value});
      },
      &headers);
  return headers;
}

class SoupResponse final : public HttpResponse {
 public:
  SoupResponse(Executor& executor, SoupSession* session, Ref<SoupMessage> message,
               Ref<GInputStream> stream, SharedCancellable cancellable)
      : HttpResponse(static_cast<int>(soup_message_get_status(message.get())),
                     responseHeaders(message.get())),
        executor_(executor),
        session_(SOUP_SESSION(g_object_ref(session))),
        message_(std::move(message)),
        stream_(std::move(stream)),
        cancellable_(std::move(cancellable)) {}

  // A body left unread is abandoned, not drained: an event stream has no end.
  ~SoupResponse() override {
    // ended_ is set only after a clean end of the body; any other state cancels the exchange and
    // closes its connection.
    if (!ended_) g_cancellable_cancel(cancellable_.get());
  }

  Task<std::optional<std::string>> nextChunk(CancelToken token) override {
    // After the end, reads keep returning nullopt; a stored HttpError is rethrown on each later
    // read; a cancelled exchange throws Cancelled before starting any GIO call.
    if (ended_) co_return std::nullopt;
    if (failure_) std::rethrow_exception(failure_);
    if (g_cancellable_is_cancelled(cancellable_.get())) throw Cancelled();
    auto read = [stream = stream_.get()](GCancellable* c, GAsyncReadyCallback ready,
                                         gpointer data) {
      g_input_stream_read_bytes_async(stream, kChunkBytes, G_PRIORITY_DEFAULT, c, ready, data);
    };
    Bytes bytes;
    try {
      bytes =
          co_await awaitGio<Bytes>(executor_, std::move(token), cancellable_, &finishRead, read);
    } catch (const HttpError&) {
      failure_ = std::current_exception();
      throw;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // An empty read marks the end of the body.
    if (size == 0) {
      ended_ = true;
      co_return std::nullopt;
    }
    co_return std::string(data, size);
  }

 private:
  Executor& executor_;
  Ref<SoupSession> session_;  // the connection belongs to it
  Ref<SoupMessage> message_;
  Ref<GInputStream> stream_;
  SharedCancellable cancellable_;
  bool ended_ = false;
  std::exception_ptr failure_;
};

SoupSession* newSession() {
  return soup_session_new_with_options("user-agent", kUserAgent, "max-conns-per-host",
                                       kConnectionsPerHost, nullptr);
}

}  // namespace

SoupHttp::SoupHttp(Executor& executor)
    : executor_(executor), session_(newSession()), loopbackSession_(newSession()) {
  // With no proxy resolver this session connects directly, so loopback traffic never goes through
  // the system proxy.
  soup_session_set_proxy_resolver(loopbackSession_, nullptr);
}

SoupHttp::~SoupHttp() {
  g_object_unref(loopbackSession_);
  g_object_unref(session_);
}

Task<std::unique_ptr<HttpResponse>> SoupHttp::doSend(HttpRequest request, const AllowedUrl& url,
                                                     CancelToken token) {
  // The message is built from the same GUri the policy admitted, so the host on the wire is the
  // one that was checked.
  Ref<SoupMessage> message(soup_message_new_from_uri(request.method.c_str(), url.uri()));
  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  for (const auto& header : request.headers) {
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  if (request.body) {
    Bytes bytes(g_bytes_new(request.body->text.data(), request.body->text.size()));
    const std::string& type = request.body->contentType;
    // An empty content type is passed as nullptr: no type is given for the body.
    soup_message_set_request_body_from_bytes(message.get(), type.empty() ? nullptr : type.c_str(),
                                             bytes.get());
  }
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  // Marking the message idempotent lets libsoup put a POST on a kept-alive connection.
  if (request.repeatable) soup_message_add_flags(message.get(), SOUP_MESSAGE_IDEMPOTENT);

  // Any scheme other than https takes the loopback session; admitUrl only admits http for this
  // machine.
  SoupSession* session = url.scheme() == "https" ? session_ : loopbackSession_;
  auto cancellable = newCancellable();
  auto start = [session, msg = message.get()](GCancellable* c, GAsyncReadyCallback ready,
                                              gpointer data) {
    soup_session_send_async(session, msg, G_PRIORITY_DEFAULT, c, ready, data);
  };
  Ref<GInputStream> stream = co_await awaitGio<Ref<GInputStream>>(executor_, std::move(token),
                                                                  cancellable, &finishSend, start);
  co_return std::make_unique<SoupResponse>(executor_, session, std::move(message),
                                           std::move(stream), std::move(cancellable));
}

}  // namespace velto::platform
