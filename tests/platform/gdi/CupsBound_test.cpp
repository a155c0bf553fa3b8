// A printer server that takes the connection but never answers: the CUPS source gives up
// within its bound, lists no printers (the catalogue then has the PDF printer alone) and says
// why; later questions do not wait again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/gdi/PrinterCatalogue.h"

namespace gdi {
namespace {

// A listening socket on the loopback that nobody accepts from: the kernel completes the
// connection, the request goes unanswered.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      Close();
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { Close(); }
  bool ok() const { return fd_ >= 0; }
  std::string Name() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  int port_ = 0;
};

TEST(CupsBoundTest, SilentServerIsGivenUpWithinTheBound) {
  SilentServer server;
  ASSERT_TRUE(server.ok());
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto source = MakeCupsPrinterSource(server.Name(), 300);
  if (!source) GTEST_SKIP() << "built without CUPS";
  PrinterCatalogue cat(std::move(source));
  const auto list = cat.Printers();
  EXPECT_TRUE(cat.DefaultPrinter().isPdf);
  EXPECT_FALSE(cat.Capabilities("Laser"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].isPdf);
  // One bound for the first question; the others find the server given up.
  EXPECT_LT(seconds, 2.0);
  const std::string notice = cat.source()->Notice();
  EXPECT_NE(notice.find(server.Name()), std::string::npos) << notice;
  EXPECT_NE(notice.find("PDF printer"), std::string::npos) << notice;
}

// A server that refuses at once is just absent: no notice.
TEST(CupsBoundTest, AbsentServerNeedsNoNotice) {
  auto source = MakeCupsPrinterSource("/nonexistent-kw-cups/cups.sock", 300);
  if (!source) GTEST_SKIP() << "built without CUPS";
  EXPECT_TRUE(source->List().empty());
  EXPECT_EQ(source->Notice(), "");
}

}  // namespace
}  // namespace gdi
