// One client connection, from accept to close: reads requests, hands each
// to a worker thread, and writes the answer as the client takes it (a file
// body straight from the disk with sendfile), one request at a time.
//
//   StartSession(std::move(socket), handler, parts);
//
// A session runs on its socket's event loop; only the handler and the
// answer's refinements run on a worker thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "util/worker_pool.hpp"
#include "web/http_connections.hpp"
#include "web/http_refinements.hpp"
#include "web/http_runtime.hpp"

namespace zel::web {

// What every session of a server shares.
struct SessionParts {
  HTTPLimits limits;
  std::shared_ptr<ConnectionTracker> tracker;
  std::shared_ptr<CompressedAnswers> compressed_answers;
  std::shared_ptr<util::WorkerPool> workers;
};

// A connection's socket, bound to its event loop's own executor: every
// completion of a session is dispatched without the type-erased executor's
// indirections.
using LoopSocket =
    boost::asio::ip::tcp::socket::rebind_executor<boost::asio::io_context::executor_type>::other;

void StartSession(LoopSocket&& socket, std::shared_ptr<const HTTPHandler> handler,
                  std::shared_ptr<const SessionParts> parts);

}  // namespace zel::web
