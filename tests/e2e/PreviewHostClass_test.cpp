// A preview class of the host's own, registered with the same constructor arguments as the
// built-in ones: PrintPreview makes it by name and it runs the preview; a name nobody
// registered still ends in the error box that names the class.
#include <gtest/gtest.h>

#include <string>

#include "E2eFixture.h"
#include "PreviewListing.h"
#include "engine/PtrDevice.h"
#include "ui/kwPrintPreviewDlg.h"

namespace kw::e2e {
namespace {

// The host's preview: the built-in dialog under another caption, counting how often it is made.
class HostPreview : public kwPrintPreviewDlg {
 public:
  HostPreview(PtrDevice& device, const PreviewWindowArgs& args) : kwPrintPreviewDlg(device, args) {
    ++made;
    SetCaption("Host preview: " + args.caption);
  }
  static inline int made = 0;
};

class PreviewHostClass : public E2eTest {};

TEST_F(PreviewHostClass, RegisteredClassIsMadeByNameAndRunsThePreview) {
  ASSERT_TRUE(RegisterPreviewWindowClass("HostPreview",
                                         [](PtrDevice& device, const PreviewWindowArgs& args) {
                                           return std::make_unique<HostPreview>(device, args);
                                         }));
  EXPECT_FALSE(RegisterPreviewWindowClass("kwPrintPreviewDlg", [](PtrDevice&,
                                                                  const PreviewWindowArgs&) {
    return std::unique_ptr<RunWindow>();
  })) << "the built-in classes stay";
  WriteTable("items.dbf", ListingFields(), ListingRows(120));
  auto report = Open(WriteReport("listing.rpt", ListingSpec()));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  std::string caption;
  int page = 0;
  desktop_->AddResponder("*", [&](gui::ModalDriver& d) {
    auto* w = dynamic_cast<HostPreview*>(&d.Modal());
    if (!w) return false;
    caption = w->Caption();
    page = device->CurrentPageNumber();
    w->CloseBtn();
    return true;
  });
  const int before = HostPreview::made;
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("Listing"), {}, {}, {}, {},
                       rt::Value(rt::Symbol("HostPreview")));
  EXPECT_EQ(HostPreview::made, before + 1);
  EXPECT_EQ(caption, "Host preview: Listing");
  EXPECT_EQ(page, 1);
  EXPECT_FALSE(device->InPreview());
  EXPECT_TRUE(ErrorDialogs().empty()) << DialogTexts();

  // A name that nobody registered: the error box names it, no preview runs.
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("Listing"), {}, {}, {}, {},
                       rt::Value(rt::Symbol("NoSuchPreview")));
  EXPECT_NE(DialogTexts().find("NOSUCHPREVIEW"), std::string::npos) << DialogTexts();
  EXPECT_FALSE(device->InPreview());
}

}  // namespace
}  // namespace kw::e2e
