// A small HTTP server on 127.0.0.1 for the updater's tests: it serves
// files the test gives it, answers If-Modified-Since as a mirror does, and
// can fail the ways a real server fails (a download cut short, a server
// that stalls or never answers). As a proxy it takes CONNECT and serves
// the tunnelled request itself, keeping the Proxy-Authorization it got.
#pragma once

#include <atomic>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vtupdate::test {

class HttpServer {
 public:
  enum class Mode {
    Whole,     // the file as it is
    CutShort,  // announces more bytes than it sends, then closes
    Stall,     // sends the headers and part of the body, then nothing more
    Silent,    // reads the request and never answers
  };
  struct File {
    std::string body;
    std::time_t modified = 0;
    Mode mode = Mode::Whole;
  };
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;

  void Serve(const std::string& path, const File& file);
  std::vector<Request> Requests();
  // How many requests for `path` arrived.
  int Count(const std::string& path);

 private:
  void Accept();
  void Handle(int fd);
  bool ReadHead(int fd, std::string* buffer, Request* request);
  void Answer(int fd, const Request& request);

  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, File> files_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace vtupdate::test
