// Files that exist but must not be read: a request that named one would
// otherwise hold its server thread for as long as nobody writes to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "config_fixture.hpp"
#include "platform/file_system.hpp"

namespace zel::config {
namespace {

class UnreadableFiles : public test_support::ConfigFixture {};

TEST_F(UnreadableFiles, FIFOReadsAsNothingWithoutWaitingForAWriter) {
  const std::string pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  std::filesystem::create_symlink(pipe, Path("link_to_pipe"));

  // Should the read wait after all, a writer comes and goes after a while so
  // that the test fails instead of hanging.
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 100 && !finished; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    while (!finished) {
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  EXPECT_EQ(platform::ReadWholeFile(pipe), std::nullopt);
  EXPECT_EQ(platform::ReadWholeFile(Path("link_to_pipe")), std::nullopt);
  finished = true;
  watchdog.join();
}

TEST_F(UnreadableFiles, DevicesReadAsNothing) {
  EXPECT_EQ(platform::ReadWholeFile("/dev/zero"), std::nullopt);
  EXPECT_EQ(platform::ReadWholeFile("/dev/null"), std::nullopt);
  // Regular files that the kernel makes up still read.
  EXPECT_NE(platform::ReadWholeFile("/proc/self/status").value_or("").find("Name:"),
            std::string::npos);
}

}  // namespace
}  // namespace zel::config
