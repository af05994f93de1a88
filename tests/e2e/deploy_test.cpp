// The deployment recipe of examples/deploy: Debian's nginx, started from the
// example configuration with its addresses replaced by free loopback ports,
// in front of two server instances that serve one site folder, each from a
// folder of its own holding only its settings. Requests go through nginx
// while the instances are restarted one after the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "site.hpp"

namespace zel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kHost = "docs.example.org";

// text with its one occurrence of from replaced; "" when it has none, so
// that a changed example fails the test instead of going untested.
std::string ReplacedOnce(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return "";
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// nginx as a user runs it: in the foreground, with everything it writes in
// folder, in a process group of its own so that its workers end with it.
class Nginx {
 public:
  Nginx(fs::path folder, const std::string& site_configuration) : folder_(std::move(folder)) {
    const std::string dir = folder_.string();
    // As root its workers would drop to a user that cannot read the folder.
    const std::string user = ::geteuid() == 0 ? "user root;\n" : "";
    std::ofstream(folder_ / "zel.conf") << site_configuration;
    std::ofstream(folder_ / "nginx.conf")
        << "daemon off;\n"
        << user << "worker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
        << "/error.log;\nevents { worker_connections 256; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir
        << "/proxy;\n  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir
        << "/uwsgi;\n  scgi_temp_path " << dir << "/scgi;\n  include " << dir << "/zel.conf;\n}\n";
  }
  ~Nginx() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  // Starts nginx and waits until port answers; false when it did not.
  bool Start(int port) {
    const std::string dir = folder_.string();
    const std::string configuration = dir + "/nginx.conf";
    const std::string log = dir + "/error.log";
    const std::string output = dir + "/nginx.out";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execl(kNginx, kNginx, "-p", dir.c_str(), "-c", configuration.c_str(), "-e", log.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (RequestAt(port, "/", kHost).status != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string Log() const {
    return ReadFile(folder_ / "nginx.out") + ReadFile(folder_ / "error.log");
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

TEST(Deployment, TwoInstancesBehindNginxKeepAnsweringThroughARollingRestart) {
  if (!fs::exists(kNginx)) {
    GTEST_SKIP() << "nginx is not installed (" << kNginx
                 << "): scripts/install.sh installs nginx-light";
  }
  // The site, shared by both instances and named by absolute paths.
  Site shared;
  const std::string root = shared.root().string();
  const std::string text = Site::Text(8192, 11);
  shared.Write("JSON/Zel.applications.json",
               R"({"docs": {"domains": [")" + std::string(kHost) + R"("], "paths": [")" + root +
                   R"("], "routes": ["get:/ /Pages", "get:/ /Public"]}})");
  shared.Write("HTML/Zel.nuvel.html", "<html><body>{contents}</body></html>\n");
  shared.Write("Pages/index.n.md", "```nvl\nThe deployed page.\n```\n");
  shared.Write("Public/notes.txt", text);
  shared.Write("Public/css/site.css", "body { color: teal; }\n");

  Site one;
  Site two;
  const int ports[2] = {FreeLoopbackPort(), FreeLoopbackPort()};
  Site* instances[2] = {&one, &two};
  for (int i = 0; i < 2; ++i) {
    instances[i]->Write("Zel.srv.settings.json",
                        R"({"http_servers": {"main": {"host": "127.0.0.1", "port": )" +
                            std::to_string(ports[i]) + R"(}}, "applications_files": [")" + root +
                            R"(/JSON/Zel.applications.json"]})");
    ASSERT_TRUE(instances[i]->Start(ports[i])) << instances[i]->Output();
  }

  // The example, its addresses replaced by the ones of this test.
  const int proxy_port = FreeLoopbackPort();
  std::string configuration =
      ReadFile(fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" /
               "deploy" / "zel.nginx.conf");
  configuration =
      ReplacedOnce(configuration, "127.0.0.1:38081", "127.0.0.1:" + std::to_string(ports[0]));
  configuration =
      ReplacedOnce(configuration, "127.0.0.1:38082", "127.0.0.1:" + std::to_string(ports[1]));
  configuration = ReplacedOnce(configuration, "listen 80;",
                               "listen 127.0.0.1:" + std::to_string(proxy_port) + ";");
  ASSERT_NE(configuration, "") << "examples/deploy/zel.nginx.conf changed its addresses";
  Site proxy_folder;
  Nginx nginx(proxy_folder.root(), configuration);
  ASSERT_TRUE(nginx.Start(proxy_port)) << nginx.Log();

  // Without the proxy's help: another host is not the application's, and
  // the server looks a query up with the path.
  EXPECT_EQ(one.Request("/notes.txt", "other.example.org").status, 502);
  EXPECT_EQ(one.Request("/css/site.css?v=3", kHost).status, 404);

  const HTTPAnswer first = RequestAt(proxy_port, "/notes.txt", kHost);
  ASSERT_EQ(first.status, 200) << nginx.Log();
  const std::string tag = first.header("etag");
  ASSERT_NE(tag, "");
  struct Case {
    std::string name;
    std::string target;
    std::string headers;
    int status;
    std::string body;  // the whole body; for a page, a part of it
  };
  const std::vector<Case> cases = {
      {"a page", "/", "", 200, "The deployed page."},
      {"a file", "/notes.txt", "", 200, text},
      {"a range of a file", "/notes.txt", "Range: bytes=100-199\r\n", 206, text.substr(100, 100)},
      {"a file not changed", "/notes.txt", "If-None-Match: " + tag + "\r\n", 304, ""},
      {"a cache-busting address", "/css/site.css?v=3", "", 200, "body { color: teal; }\n"},
  };
  const auto check_all = [&](const std::string& when) {
    for (const Case& c : cases) {
      const HTTPAnswer answer = RequestAt(proxy_port, c.target, kHost, "GET", c.headers);
      EXPECT_EQ(answer.status, c.status) << c.name << ", " << when << "\n" << nginx.Log();
      if (c.target == "/") {
        EXPECT_NE(answer.body.find(c.body), std::string::npos) << c.name << ", " << when;
      } else {
        EXPECT_EQ(answer.body, c.body) << c.name << ", " << when;
      }
    }
  };
  check_all("both instances up");

  // A rolling restart: each instance stops (SIGTERM) and starts again in
  // turn; requests keep being answered by the other one. Two rounds of the
  // cases reach both upstream turns of nginx.
  for (int i = 0; i < 2; ++i) {
    instances[i]->Signal(SIGTERM);
    ASSERT_EQ(instances[i]->WaitForExit(20), 0);
    check_all("instance " + std::to_string(i + 1) + " stopped");
    check_all("instance " + std::to_string(i + 1) + " stopped, again");
    ASSERT_TRUE(instances[i]->Start(ports[i])) << instances[i]->Output();
  }
  check_all("both instances up again");
}

}  // namespace
}  // namespace zel::e2e
