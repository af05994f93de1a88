#include "web/http_driver.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "diag/debug.hpp"
#include "platform/mime.hpp"
#include "util/long_work.hpp"
#include "util/lookup.hpp"
#include "util/text_form.hpp"
#include "web/file_answers.hpp"
#include "web/http_refinements.hpp"
#include "web/request_model.hpp"
#include "web/response.hpp"

namespace zel::web {

namespace {

// A JSON number truncated to an integer, as configured: the listener
// refuses what no port can be, and its error line names the number. Values
// beyond an int (or not numbers at all) become -1.
int TruncatedPort(double number) {
  if (!std::isfinite(number) || number <= double{std::numeric_limits<int>::min()} - 1 ||
      number >= double{std::numeric_limits<int>::max()} + 1) {
    return -1;
  }
  return static_cast<int>(number);
}

}  // namespace

void WriteResponse(util::Dictionary response, HTTPResponseWriter& writer) {
  // A large file is named rather than read: it is opened here and sent from
  // the disk, its date and validator taken from what was opened.
  if (const auto file = response.find(kFileKey); file != response.end()) {
    if (const std::string* path = file->second.get_if<std::string>()) {
      int error = 0;
      std::shared_ptr<FileBody> body = FileBody::Open(*path, error);
      if (!body) {
        // Gone or out of reach since it was found: the fault's status,
        // never an empty body under a success.
        writer.SetHeader("Content-Type", "");
        writer.WriteHeader(FileErrorStatus(error));
        return;
      }
      writer.SetFileModified(body->identity().modified_ns / 1'000'000'000);
      writer.SetFileTag(FileTag(body->identity()));
      writer.SetFileBody(std::move(body));
    }
  }
  if (const auto body = response.find(kResponseKey); body != response.end()) {
    util::Value value = std::move(body->second);
    if (std::string* text = value.take_if<std::string>()) {
      writer.SetBody(std::move(*text));
    } else if (std::shared_ptr<const util::Bytes> bytes = value.shared_bytes()) {
      // Bytes may be kept by others (a kept file): sent where they are.
      writer.ShareBody(std::shared_ptr<const std::string>(bytes, &bytes->data));
    }
  }
  // The response is this function's own: its strings are moved, not copied.
  const auto mime = response.find(kMimeKey);
  std::string* mime_text = mime == response.end() ? nullptr : mime->second.take_if<std::string>();
  writer.SetHeader("Content-Type", mime_text ? std::move(*mime_text) : std::string());
  if (const auto options = response.find(kOptionsKey); options != response.end()) {
    if (const auto* headers = options->second.get_if<util::Dictionary>()) {
      for (const auto& [name, value] : *headers) {
        writer.SetHeader(CanonicalHeaderName(name), util::ToString(value));
      }
    }
  }
  if (const auto modified = response.find(kModifiedKey); modified != response.end()) {
    if (const auto* seconds = modified->second.get_if<std::int64_t>()) {
      writer.SetFileModified(*seconds);
    }
  }
  if (const auto tag = response.find(kFileTagKey); tag != response.end()) {
    if (std::string* text = tag->second.take_if<std::string>()) writer.SetFileTag(std::move(*text));
  }
  const auto code = response.find(kCodeKey);
  const std::int64_t* status =
      code == response.end() ? nullptr : code->second.get_if<std::int64_t>();
  writer.WriteHeader(status ? static_cast<int>(*status) : 502);
}

void HTTPDriver::listen(HTTPResponseWriter& writer, const HTTPRequest& request) const {
  // A request prints two lines (its own and its application's) before it is
  // served: one write for both.
  const diag::HeldLines held(2);
  const RequestModel record = NewRequestModel(request.method, request.host, request.target);
  WriteResponse(zel.Applications ? zel.Applications->Go(record) : GetDefaultHTTPResponse(), writer);
}

void HTTPDriver::Run() const {
  const std::shared_ptr<HTTPRuntime> server = runtime.lock();
  if (!server) return;
  std::shared_ptr<core::WaitCounter> wait_group = zel.WaitGroup;
  if (wait_group) wait_group->Add(1);
  server->Listen(host, port, listener, [wait_group](const std::string& error) {
    const std::string line = "Error: " + error + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (wait_group) wait_group->Done();
  });
}

std::shared_ptr<HTTPDriver> NewHTTPDriver(core::ZelModel zel, const util::Value& inputs,
                                          const std::shared_ptr<HTTPRuntime>& runtime) {
  platform::RegisterMime(".js", "application/javascript");
  auto driver = std::make_shared<HTTPDriver>();
  const auto setting = [&](const core::Setting& wanted) {
    return zel.Settings ? zel.Settings->Get(util::Value(wanted.keys), inputs) : util::Value();
  };
  driver->host = util::Get<std::string>(setting(kHTTPHostSetting));
  driver->port =
      TruncatedPort(util::Get<double>(setting(kHTTPPortSetting), double{default_http_port}));
  driver->listener = util::Get<HTTPHandler>(setting(kHTTPListenerSetting));
  driver->autorun = util::Get<bool>(setting(kHTTPAutorunSetting), true);
  driver->zel = std::move(zel);
  driver->runtime = runtime;

  const std::string port_text = std::to_string(driver->port);
  diag::DebugPrint(driver->host + ":" + port_text);
  diag::DebugPrint(driver->host, ":", driver->port);

  if (!driver->listener) {
    driver->listener = [self = HTTPDriver(*driver)](HTTPResponseWriter& writer,
                                                    const HTTPRequest& request) {
      self.listen(writer, request);
    };
  } else {
    // A listener given in code may do anything: it runs on a worker.
    driver->listener = [listener = std::move(driver->listener)](HTTPResponseWriter& writer,
                                                                const HTTPRequest& request) {
      util::BeforeLongWork();
      listener(writer, request);
    };
  }
  if (driver->autorun) driver->Run();
  return driver;
}

}  // namespace zel::web
