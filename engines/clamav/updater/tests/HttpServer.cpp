/*
 * Serves canned files over blocking loopback sockets. One thread accepts connections and starts a
 * worker for each, which reads a request, answers it and closes the connection. The files and the
 * log of requests are shared by the workers and the test under one mutex. Shutdown goes through a
 * pipe: its byte is never read, so the pipe stays readable and wakes every thread that polls it.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vtupdate::test {
namespace {

std::string HttpDate(std::time_t when) {
  struct tm gmt;
  char text[64] = "";
  if (gmtime_r(&when, &gmt)) std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &gmt);
  return text;
}

// Gives -1 for a date it cannot read; a file with an ordinary time is newer than that, so Answer
// sends it whole. timegm takes the fields as GMT, where mktime would shift them by the local zone.
std::time_t ParseHttpDate(const std::string& text) {
  struct tm gmt {};
  if (!strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &gmt)) return -1;
  return timegm(&gmt);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool SendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // send may take just a part, hence the loop. MSG_NOSIGNAL turns a client that has hung up into
    // an error instead of a SIGPIPE that would end the test process.
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

HttpServer::HttpServer() {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("no socket");
  // The port stays 0, so the system picks a free one and getsockname reads it back; servers in
  // parallel tests do not collide.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_, 16) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
  }
  port_ = ntohs(addr.sin_port);
  // Started last: Accept needs both descriptors ready, and a throw while the thread runs would end
  // the process.
  acceptor_ = std::thread([this] { Accept(); });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  const char byte = 1;
  const ssize_t ignored = write(wake_[1], &byte, 1);
  (void)ignored;
  // The acceptor is joined first because it adds to workers_; after that the vector no longer
  // changes. The descriptors are closed when no thread can still be polling them.
  acceptor_.join();
  for (std::thread& t : workers_) t.join();
  close(listen_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::Serve(const std::string& path, const File& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = file;
}

std::vector<HttpServer::Request> HttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int HttpServer::Count(const std::string& path) {
  // Works on a copy, so the lock is not held while counting. The path must match exactly, and
  // requests answered with 404 count too.
  const std::vector<Request> all = Requests();
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [&](const Request& r) { return r.target == path; }));
}

void HttpServer::Accept() {
  while (!stopping_) {
    struct pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // Looked at before the listening socket, so a connection still waiting at shutdown is not
    // taken up.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    workers_.emplace_back([this, fd] {
      Handle(fd);
      close(fd);
    });
  }
}

// Waits until `fd` has something to read, or the server stops.
static bool Readable(int fd, int wake) {
  struct pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  while (poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return false;
  }
  // The wake pipe goes first. Any event on `fd` counts, a hang-up included, so that the following
  // recv finds the end of the connection.
  return !fds[1].revents && fds[0].revents;
}

// Takes one request head off the front of `buffer` and leaves the bytes after its blank line for
// the next call, which a tunnelled request sent early relies on. A body is not read. False when
// the client closes or the server stops before the head is complete, or when the request line has
// fewer than two spaces.
bool HttpServer::ReadHead(int fd, std::string* buffer, Request* request) {
  std::size_t end;
  while ((end = buffer->find("\r\n\r\n")) == std::string::npos) {
    if (!Readable(fd, wake_[0])) return false;
    char chunk[4096];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer->append(chunk, static_cast<std::size_t>(n));
  }
  const std::string head = buffer->substr(0, end);
  buffer->erase(0, end + 4);
  std::size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the target "/a".
  const std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 == std::string::npos || sp2 <= sp1) return false;
  request->method = first.substr(0, sp1);
  request->target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  // The last header line has no line end within `head`; lineEnd turns npos there, and the loop
  // ends after that line is stored.
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line =
        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request->headers[Lower(line.substr(0, colon))] = value;
  }
  return true;
}

void HttpServer::Handle(int fd) {
  std::string buffer;
  Request request;
  if (!ReadHead(fd, &buffer, &request)) return;
  if (request.method == "CONNECT") {
    const auto auth = request.headers.find("proxy-authorization");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    // No other host is contacted: the client is told the tunnel stands, and its next request is
    // read in plain text from the same connection.
    if (!SendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n")) return;
    Request inner;
    if (!ReadHead(fd, &buffer, &inner)) return;
    // Copied over so that a test can find the credentials on the request for the file as well as
    // on the CONNECT.
    if (auth != request.headers.end()) inner.headers["proxy-authorization"] = auth->second;
    Answer(fd, inner);
    return;
  }
  Answer(fd, request);
}

void HttpServer::Answer(int fd, const Request& request) {
  std::string path = request.target;
  // A request through a proxy names the whole URL.
  if (path.compare(0, 7, "http://") == 0) {
    const std::size_t slash = path.find('/', 7);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  Request seen = request;
  seen.target = path;
  File file;
  bool found;
  {
    // The file is copied under the lock and sent after it is released, so a stalled answer does
    // not hold up other workers or the test.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(seen);
    const auto it = files_.find(path);
    found = it != files_.end();
    if (found) file = it->second;
  }
  if (!found) {
    SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  if (file.mode == Mode::Silent) {
    // Reads and drops what comes in, to keep the connection open until the client gives up or the
    // server stops; closing it would look like an answer cut off.
    while (Readable(fd, wake_[0])) {
      char chunk[512];
      if (recv(fd, chunk, sizeof chunk, 0) <= 0) return;
    }
    return;
  }
  const auto since = request.headers.find("if-modified-since");
  // Comes before CutShort and Stall, so a client with a current copy gets a 304 in those modes
  // too.
  if (since != request.headers.end() && file.modified <= ParseHttpDate(since->second)) {
    SendAll(fd, "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
    return;
  }
  // A body of 20 bytes is announced as 120; the close after 20 then shows the client a partial
  // file.
  const std::size_t announced = file.body.size() + (file.mode == Mode::CutShort ? 100 : 0);
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
      std::to_string(announced) + "\r\nLast-Modified: " + HttpDate(file.modified) +
      "\r\nConnection: close\r\n\r\n";
  if (file.mode == Mode::Stall) {
    SendAll(fd, head + file.body.substr(0, file.body.size() / 2));
    while (Readable(fd, wake_[0])) {
      char chunk[512];
      if (recv(fd, chunk, sizeof chunk, 0) <= 0) return;
    }
    return;
  }
  SendAll(fd, head + file.body);
}

}  // namespace vtupdate::test
