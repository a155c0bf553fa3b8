// Printers through CUPS: destinations, their media and sources, and job submission.
#include "platform/gdi/PrinterCatalogue.h"

#ifdef KW_HAVE_CUPS

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace gdi {

namespace {

// One destination found by name ("queue" or "queue/instance"); frees itself.
struct NamedDest {
  cups_dest_t* dest = nullptr;
  NamedDest(http_t* http, const std::string& name) {
    const size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
    dest = cupsGetNamedDest(http, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
  }
  ~NamedDest() {
    if (dest) cupsFreeDests(1, dest);
  }
  NamedDest(const NamedDest&) = delete;
  NamedDest& operator=(const NamedDest&) = delete;
};

std::string DestName(const cups_dest_t& d) {
  std::string n = d.name ? d.name : "";
  if (d.instance && *d.instance) n += std::string("/") + d.instance;
  return n;
}

std::string Option(const cups_dest_t& d, const char* key) {
  const char* v = cupsGetOption(key, d.num_options, d.options);
  return v ? v : "";
}

// The Windows bin code for an IPP media-source keyword.
int BinFor(const std::string& source, int* nextUser) {
  struct Map {
    const char* keyword;
    int code;
  };
  static const Map kMap[] = {{"auto", 7},   {"main", 1},   {"top", 1},      {"bottom", 2},
                             {"middle", 3}, {"manual", 4}, {"envelope", 5}, {"large-capacity", 11},
                             {"tray-1", 1}, {"tray-2", 2}, {"tray-3", 3},   {"by-pass-tray", 4}};
  for (const Map& m : kMap)
    if (source == m.keyword) return m.code;
  return (*nextUser)++;
}

// A readable name for a paper the standard list does not have: the queue's own label, else
// the PWG keyword's name and size ("na_govt-letter_8x10in" gives "govt-letter 8x10in").
std::string MediaLabel(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, cups_size_t& size) {
  const char* label = cupsLocalizeDestMedia(http, dest, info, 0, &size);
  if (label && *label && std::strcmp(label, size.media) != 0) return label;
  std::string media = size.media;
  const size_t b = media.find("_borderless");
  if (b != std::string::npos) media.erase(b);
  const size_t first = media.find('_');
  if (first == std::string::npos) return media;
  const size_t second = media.find('_', first + 1);
  if (second == std::string::npos) return media.substr(first + 1);
  std::string name = media.substr(first + 1, second - first - 1);
  const std::string dims = media.substr(second + 1);
  return name == dims.substr(0, dims.find('_')) ? name
                                                : name + " " + dims.substr(0, dims.find('_'));
}

// "host:port" split; a socket path or a bare host keeps the IPP port.
std::pair<std::string, int> HostAndPort(const std::string& server) {
  const size_t colon = server.rfind(':');
  if (server.empty() || server[0] == '/' || colon == std::string::npos ||
      server.find(']', colon) != std::string::npos)
    return {server, ippPort()};
  const std::string port = server.substr(colon + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5)
    return {server, ippPort()};
  return {server.substr(0, colon), std::stoi(port)};
}

class CupsPrinterSource final : public PrinterSource {
 public:
  // An empty `server` means the user's configured server (CUPS_SERVER, client.conf, the local
  // scheduler); otherwise a connection of its own to that host or socket. A server that does
  // not answer within `boundMs` is given up: it lists no printers from then on.
  CupsPrinterSource(std::string server, int boundMs)
      : server_(std::move(server)), boundMs_(std::max(1, boundMs)) {
    const auto start = std::chrono::steady_clock::now();
    const std::string target = server_.empty() ? std::string(cupsServer()) : server_;
    const auto [host, port] = HostAndPort(target);
    http_t* http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC,
                                server_.empty() ? cupsEncryption() : HTTP_ENCRYPTION_IF_REQUESTED,
                                1, boundMs_, nullptr);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    if (!http) {
      // Refused at once: nothing there (the default connection may still find network
      // printers). Silent past the bound: given up.
      if (waited >= boundMs_) GiveUp(target);
      return;
    }
    httpSetTimeout(http, boundMs_ / 1000.0, &CupsPrinterSource::TimedOut, this);
    // The server is asked once, within the bound, before any other question: the library's
    // own default connection waits far longer, and a silent server is given up at once.
    ipp_t* answer = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ippDelete(answer);
    if (timedOut_) {
      httpClose(http);
      GiveUp(target);
      return;
    }
    if (server_.empty())
      httpClose(http);
    else
      own_ = http;
  }
  ~CupsPrinterSource() override {
    if (own_) httpClose(own_);
  }

  std::string Notice() const override { return notice_; }

  std::vector<PrinterInfo> List() override {
    if (!reachable()) return {};
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http(), &dests);
    std::vector<PrinterInfo> list;
    for (int i = 0; i < n; ++i) {
      PrinterInfo p;
      p.name = DestName(dests[i]);
      p.driver = Option(dests[i], "printer-make-and-model");
      p.port = Option(dests[i], "device-uri");
      if (p.port.empty()) p.port = Option(dests[i], "printer-uri-supported");
      if (!p.name.empty()) list.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
    return list;
  }

  std::string DefaultName() override {
    if (!reachable()) return "";
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http(), &dests);
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests);
    std::string name = d ? DestName(*d) : "";
    cupsFreeDests(n, dests);
    return name;
  }

  std::optional<PrinterCapabilities> Capabilities(const std::string& name) override {
    if (!reachable()) return std::nullopt;
    NamedDest nd(http(), name);
    if (!nd.dest) return std::nullopt;
    PrinterCapabilities caps;
    cups_dinfo_t* info = cupsCopyDestInfo(http(), nd.dest);
    if (!info) return caps;  // reachable but silent: the standard lists apply
    int nextUser = DMPAPER_USER + 1;
    const int count = cupsGetDestMediaCount(http(), nd.dest, info, 0);
    int minW = 0, minL = 0, maxW = 0, maxL = 0;
    for (int i = 0; i < count && i < 1000; ++i) {
      cups_size_t size;
      if (!cupsGetDestMediaByIndex(http(), nd.dest, info, i, 0, &size)) continue;
      // CUPS sizes are hundredths of a millimetre.
      const int w = int(std::lround(size.width / 10.0)), l = int(std::lround(size.length / 10.0));
      if (w <= 0 || l <= 0 || w > kMaxPaperSide || l > kMaxPaperSide) continue;
      const PaperInfo* std = FindStandardPaperBySize(w, l);
      PaperInfo paper{std ? std->code : nextUser++,
                      std ? std->name : MediaLabel(http(), nd.dest, info, size), w, l};
      bool dup = false;
      for (const PaperInfo& p : caps.papers) dup |= p.code == paper.code;
      if (dup) continue;
      caps.papers.push_back(paper);
      minW = minW ? std::min(minW, w) : w;
      minL = minL ? std::min(minL, l) : l;
      maxW = std::max(maxW, w);
      maxL = std::max(maxL, l);
    }
    if (!caps.papers.empty()) {
      caps.minExtent = SIZE{minW, minL};
      caps.maxExtent = SIZE{maxW, maxL};
    }
    cups_size_t def;
    if (cupsGetDestMediaDefault(http(), nd.dest, info, 0, &def)) {
      const PaperInfo* std = FindStandardPaperBySize(int(std::lround(def.width / 10.0)),
                                                     int(std::lround(def.length / 10.0)));
      if (std) caps.defaultPaper = std->code;
    }
    if (ipp_attribute_t* src = cupsFindDestSupported(http(), nd.dest, info, "media-source")) {
      int nextBin = 256;
      for (int i = 0; i < ippGetCount(src) && i < 100; ++i) {
        const char* kw = ippGetString(src, i, nullptr);
        if (!kw) continue;
        const int code = BinFor(kw, &nextBin);
        bool dup = false;
        for (const BinInfo& b : caps.bins) dup |= b.code == code;
        if (!dup) caps.bins.push_back(BinInfo{code, kw});
      }
    }
    cupsFreeDestInfo(info);
    return caps;
  }

  gdi::Status Submit(const std::string& name, const std::string& pdfPath, const std::string& title,
                     const DevMode& dm) override {
    if (!reachable()) {
      return gdi::Status::Fail("printer \"" + name + "\" is not available: CUPS server " + server_ +
                               " cannot be reached");
    }
    NamedDest nd(http(), name);
    if (!nd.dest) return gdi::Status::Fail("printer \"" + name + "\" is not available");
    int num = 0;
    cups_option_t* options = nullptr;
    const int copies = dm.Has(DM_COPIES) ? std::clamp<int>(dm.copies, 1, 999) : 1;
    num = cupsAddOption("copies", std::to_string(copies).c_str(), num, &options);
    if (copies > 1) {
      const bool collate = dm.Has(DM_COLLATE) && dm.collate == DMCOLLATE_TRUE;
      num = cupsAddOption(
          "multiple-document-handling",
          collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
          num, &options);
    }
    if (dm.Has(DM_DUPLEX)) {
      const char* sides = dm.duplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                          : dm.duplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                          : "one-sided";
      num = cupsAddOption("sides", sides, num, &options);
    }
    if (dm.Has(DM_COLOR)) {
      num = cupsAddOption("print-color-mode", dm.color == DMCOLOR_COLOR ? "color" : "monochrome",
                          num, &options);
    }
    // The PDF pages already have the paper's size and orientation; the media option makes
    // the queue take the matching paper.
    const PageSize page = ResolvePageSize(dm);
    const int portraitW = std::min(page.width, page.length),
              portraitL = std::max(page.width, page.length);
    if (pwg_media_t* media = pwgMediaForSize(portraitW * 10, portraitL * 10)) {
      if (media->pwg) num = cupsAddOption("media", media->pwg, num, &options);
    }
    const int job = cupsPrintFile2(http(), nd.dest->name, pdfPath.c_str(),
                                   title.empty() ? "Report" : title.c_str(), num, options);
    cupsFreeOptions(num, options);
    if (job <= 0) {
      const char* why = cupsLastErrorString();
      return gdi::Status::Fail("printer \"" + name + "\" refused the job" +
                               (why && *why ? std::string(": ") + why : std::string()));
    }
    return gdi::Status::Ok();
  }

 private:
  http_t* http() const { return server_.empty() ? CUPS_HTTP_DEFAULT : own_; }
  bool reachable() const { return !timedOut_ && (server_.empty() || own_ != nullptr); }

  // The connection's timeout: the wait is not renewed, the server is given up.
  static int TimedOut(http_t*, void* self) {
    static_cast<CupsPrinterSource*>(self)->timedOut_ = true;
    return 0;
  }
  void GiveUp(const std::string& target) {
    timedOut_ = true;
    notice_ = "the printer server " + target + " did not answer within " +
              std::to_string((boundMs_ + 999) / 1000) +
              " s: its printers are not listed and the built-in PDF printer is used";
  }

  std::string server_;
  int boundMs_;
  http_t* own_ = nullptr;
  bool timedOut_ = false;
  std::string notice_;
};

}  // namespace

std::unique_ptr<PrinterSource> MakeCupsPrinterSource(const std::string& server, int boundMs) {
  return std::make_unique<CupsPrinterSource>(server, boundMs);
}

}  // namespace gdi

#else

namespace gdi {
std::unique_ptr<PrinterSource> MakeCupsPrinterSource(const std::string&, int) {
  return nullptr;
}
}  // namespace gdi

#endif
