#include "web/http_runtime.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "util/worker_pool.hpp"
#include "web/http_listener.hpp"

namespace zel::web {

namespace net = boost::asio;

namespace {

// How long a shutdown waits for the answers in progress.
constexpr std::chrono::seconds kShutdownGrace{10};
// Worker threads per core: workers wait on disks and run conversions and
// compressions; more of them than cores keeps a few slow requests from
// holding up the quick ones.
constexpr unsigned kWorkersPerCore = 4;
// Connections never fall below this cap, however low the descriptor limit.
constexpr std::size_t kMinConnections = 16;
// Gzip forms of answers kept, in entries and bytes.
constexpr std::size_t kCompressedAnswers = 1024;
constexpr std::size_t kCompressedAnswerBytes = std::size_t{32} << 20;

// Raises the soft limit on open descriptors to the hard limit, so that
// connections are bounded by what the system allows the server; the soft
// limit then in force.
std::size_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // An unlimited hard limit still leaves the kernel's own ceiling.
  return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20
                                         : static_cast<std::size_t>(limit.rlim_cur);
}

unsigned Cores() {
  return std::max(2u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t MaxConnectionsFor(std::size_t descriptor_limit) {
  const std::size_t usable =
      descriptor_limit > kReservedDescriptors ? descriptor_limit - kReservedDescriptors : 0;
  return std::max(kMinConnections, usable / 2);
}

struct HTTPRuntime::State {
  explicit State(HTTPLimits given)
      : limits(given),
        workers(std::make_shared<util::WorkerPool>(std::max(4u, kWorkersPerCore * Cores()))),
        loops(Cores()) {
    // A client that goes away in the middle of a sendfile would otherwise
    // end the process: the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    const std::size_t descriptors = RaiseDescriptorLimit();
    if (limits.max_connections == 0) limits.max_connections = MaxConnectionsFor(descriptors);
    tracker = std::make_shared<ConnectionTracker>(loops.First(), limits.max_connections);
    parts = std::make_shared<const SessionParts>(SessionParts{
        limits, tracker,
        std::make_shared<CompressedAnswers>(kCompressedAnswers, kCompressedAnswerBytes), workers});
  }

  HTTPLimits limits;
  std::shared_ptr<util::WorkerPool> workers;
  EventLoops loops;
  std::shared_ptr<ConnectionTracker> tracker;
  std::shared_ptr<const SessionParts> parts;
  std::optional<net::signal_set> signals;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  std::once_flag started;
};

HTTPRuntime::HTTPRuntime(HTTPLimits limits) : state_(std::make_unique<State>(limits)) {}

HTTPRuntime::~HTTPRuntime() {
  State& state = *state_;
  state.work.clear();
  for (auto& context : state.loops.all()) context->stop();
  for (std::thread& thread : state.threads) thread.join();
  if (state.tracker->Working()) {
    // A worker holds a request that outlived the shutdown (a conversion that
    // never ends): nothing can stop it from outside, and joining it would
    // never end.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
  }
  state.workers->Join();
  state.signals.reset();
  state.tracker->Release();
}

void HTTPRuntime::Listen(const std::string& host, int port, HTTPHandler handler,
                         std::function<void(const std::string&)> on_end) {
  State& state = *state_;
  std::call_once(state.started, [&state] {
    // SIGTERM or SIGINT: stop accepting, finish what is in progress, end.
    state.signals.emplace(state.loops.First(), SIGINT, SIGTERM);
    state.signals->async_wait([tracker = state.tracker](boost::system::error_code error, int) {
      if (!error) tracker->Shutdown(kShutdownGrace);
    });
    for (auto& context : state.loops.all()) {
      state.work.push_back(net::make_work_guard(*context));
      state.threads.emplace_back([&context = *context] { context.run(); });
    }
  });
  StartListener(state.loops, std::make_shared<const HTTPHandler>(std::move(handler)), state.parts,
                host, port, std::move(on_end));
}

}  // namespace zel::web
