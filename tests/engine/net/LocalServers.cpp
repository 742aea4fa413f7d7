#include "tests/engine/net/LocalServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace fizztest {

namespace {

// Port 0 lets the system choose a free port, so the caller has to ask PortOf for the number. The
// caller owns the returned descriptor and must close it; on a failed bind or listen it is closed
// here before the throw.
int ListenOnLoopback(int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen");
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

std::string LoopbackUrl(const char* scheme, int port, const std::string& path) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
}

// A P-256 key and a one-day certificate for the name "localhost" (not its address), signed by itself.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem;

  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) throw std::runtime_error("openssl");
    // Version numbers in a certificate count from zero: 2 means X.509 v3, the first version that
    // may carry the extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts a minute in the past, so a client that checks right after creation does not
    // find the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Using the subject as issuer, together with signing by the certificate's own key, is what
    // makes it self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The alternative name is what a client matches against the host in the URL. The CA flag and
    // keyCertSign let a client load this same certificate as its trusted authority.
    const std::pair<int, const char*> extensions[] = {
        {NID_subject_alt_name, "DNS:localhost"},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
    };
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      if (!ext) throw std::runtime_error("x509 extension");
      X509_add_ext(cert, ext, -1);
      // X509_add_ext stores a copy, so this one is still ours to free.
      X509_EXTENSION_free(ext);
    }
    // The signature covers every field and extension, so it has to come after all of them are set.
    if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("x509 sign");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The data pointer leads into the BIO's own memory, so the text is copied before the BIO is
    // freed.
    pem.assign(data, static_cast<std::size_t>(length));
    BIO_free(bio);
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// The server's listening socket. The library listens with a backlog of 5, which drops the connections
// of a burst (the clients retry a second later); the tests ask for a deeper queue on the same socket.
struct ListeningSocket : httplib::Server {
  // A derived class may name the protected member, and the resulting pointer has the type of a
  // member of httplib::Server. It can therefore be applied to a plain Server without a cast.
  static int Of(httplib::Server& server) { return server.*(&ListeningSocket::svr_sock_); }
};

}  // namespace

// LocalHttpServer ---------------------------------------------------------------------------------

LocalHttpServer::LocalHttpServer(Setup setup, std::size_t workers) {
  Run(std::make_unique<httplib::Server>(), std::move(setup), workers);
}

// The order matters: handlers are registered before the port is bound, so no request can meet a
// half-configured server, and the port is known before the constructor returns.
void LocalHttpServer::Run(std::unique_ptr<httplib::Server> server, Setup setup, std::size_t workers) {
  server_ = std::move(server);
  server_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  // One answer per connection: an idle kept-alive connection would hold a worker, and stopping would
  // wait for it.
  server_->set_keep_alive_max_count(1);
  if (setup) setup(*server_);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  ::listen(ListeningSocket::Of(*server_), 512);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop that comes before the loop runs would be missed, and the join would wait forever.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
  // stop() makes listen_after_bind return, which ends the thread; joining first would block.
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LocalHttpServer::Url(const std::string& path) const { return LoopbackUrl("http", port_, path); }

// LocalHttpsServer --------------------------------------------------------------------------------

LocalHttpsServer::LocalHttpsServer(Setup setup) {
  SelfSigned identity;
  pem_ = identity.pem;
  // The server takes its own references to the certificate and key.
  Run(std::make_unique<httplib::SSLServer>(identity.cert, identity.key), std::move(setup), 4);
}

LocalHttpsServer::~LocalHttpsServer() = default;

std::string LocalHttpsServer::Url(const std::string& path) const {
  return "https://localhost:" + std::to_string(port()) + path;
}

// SilentServer ------------------------------------------------------------------------------------

SilentServer::SilentServer() : socket_(ListenOnLoopback(64)), port_(PortOf(socket_)) {}

SilentServer::~SilentServer() { ::close(socket_); }

std::string SilentServer::Url(const std::string& path) const { return LoopbackUrl("http", port_, path); }

// ScriptedServer ----------------------------------------------------------------------------------

ScriptedServer::ScriptedServer(std::vector<std::string> parts)
    : parts_(std::move(parts)), socket_(ListenOnLoopback(16)), port_(PortOf(socket_)) {
  // Started in the body, when every member that Loop uses has been constructed.
  thread_ = std::thread([this] { Loop(); });
}

ScriptedServer::~ScriptedServer() {
  stop_ = true;
  released_.notify_all();
  // The listening socket is closed only after the join, because Loop polls it until it ends.
  if (thread_.joinable()) thread_.join();
  ::close(socket_);
}

std::string ScriptedServer::Url(const std::string& path) const { return LoopbackUrl("http", port_, path); }

void ScriptedServer::Release() {
  {
    // The count, not the notification, is what Serve checks, so a release that comes before Serve
    // waits still counts. It is never reset: a later connection passes at once the gates that
    // earlier releases opened.
    std::lock_guard lock(mutex_);
    ++releases_;
  }
  released_.notify_all();
}

void ScriptedServer::Loop() {
  while (!stop_) {
    pollfd p{socket_, POLLIN, 0};
    // The 10 ms timeout is what lets the loop notice stop_ while no client connects.
    if (::poll(&p, 1, 10) <= 0) continue;
    int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    Serve(client);
    ::close(client);
  }
}

void ScriptedServer::Serve(int client) {
  // The request head, then the script; a request body is not waited for (the tests send none).
  std::string head;
  char buffer[4096];
  // The whole head is searched after each read, so a blank line split between two reads is still
  // found.
  while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  for (std::size_t i = 0; i < parts_.size() && !stop_; ++i) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the test process.
    if (::send(client, parts_[i].data(), parts_[i].size(), MSG_NOSIGNAL) < 0) return;
    if (i + 1 == parts_.size()) break;
    std::unique_lock lock(mutex_);
    // The gate after part i needs i + 1 releases in total: one after parts_[0], two after
    // parts_[1].
    released_.wait(lock, [&] { return stop_ || releases_ > static_cast<int>(i); });
  }
}

// Helpers -----------------------------------------------------------------------------------------

int RefusedPort() {
  int fd = ListenOnLoopback(1);
  int port = PortOf(fd);
  ::close(fd);
  return port;
}

std::string PatternBody(std::size_t n) {
  std::string body(n, '\0');
  // The letters start a, h, o, v, c and repeat every 26 bytes, but i / 251 moves the sequence on
  // by one at each multiple of 251: byte 251 is 'q' where the plain sequence would give 'p'. So
  // even a copy shifted by 26 bytes differs somewhere, if the body is long enough to cross such a
  // point.
  for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return body;
}

}  // namespace fizztest
