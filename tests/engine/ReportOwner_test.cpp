/*
 * Checks how a PtrDevice calls back into its report owner, and what it answers when the owner
 * lacks a callback, fails or is gone. TestOwner plays one scripted Act per callback and logs the
 * calls, SpyHandler stands in as the error handler in force before the call, and FakeRunWindow
 * counts the requests for a stable window. The later tests reach owners through methods registered
 * by name, which share one static log that has to be reset before it is read. An absent optional
 * callback answers its default without an error, while a missing body or an escaping error answers
 * -3 and reaches the spy.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "DeviceFixture.h"
#include "engine/PtrDevice.h"
#include "engine/ReportOwner.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"

namespace kw {
namespace {

using CB = OwnerCallback;

// What a test owner does in one callback.
struct Act {
  // Comes first so that a short form such as {-2} sets the answer and leaves kind at Answer.
  int32_t answer = -1;
  enum Kind { Answer, RaiseError, BreakPlain, ThrowCpp, CatchOwnError } kind = Answer;
};

// Callbacks without an entry in acts answer -1, apart from PrintSetPage, which answers the page it
// was given. Offers reads a separate set, so a test can script a callback without offering it.
class TestOwner : public ReportOwner {
 public:
  std::set<CB> offers;
  std::map<CB, Act> acts;
  std::vector<std::string> log;
  int32_t lastPage = 0;

  bool Offers(CB cb) const override { return offers.count(cb) > 0; }
  int32_t PrintStart(PtrDevice&) override { return Do(CB::PrintStart); }
  int32_t PrintSetPage(PtrDevice&, int32_t page) override {
    lastPage = page;
    // The comma expression logs the call and then yields the page, so an unscripted owner accepts
    // whatever page is asked for.
    return acts.count(CB::PrintSetPage) ? Do(CB::PrintSetPage) : (Log(CB::PrintSetPage), page);
  }
  int32_t PrintPreBody(PtrDevice&, bool) override { return Do(CB::PrintPreBody); }
  int32_t PrintPageHeader(PtrDevice&, bool) override { return Do(CB::PrintPageHeader); }
  int32_t PrintPageBody(PtrDevice&, bool) override { return Do(CB::PrintPageBody); }
  int32_t PrintPostBody(PtrDevice&, bool) override { return Do(CB::PrintPostBody); }
  int32_t PrintPageFooter(PtrDevice&, bool) override { return Do(CB::PrintPageFooter); }
  int32_t PrintEnd(PtrDevice&) override { return Do(CB::PrintEnd); }

 private:
  void Log(CB cb) { log.emplace_back(OwnerCallbackName(cb)); }
  int32_t Do(CB cb) {
    Log(cb);
    // The count test keeps operator[] from adding an entry for a callback that was not scripted.
    const Act a = acts.count(cb) ? acts[cb] : Act{};
    switch (a.kind) {
      case Act::Answer:
        return a.answer;
      case Act::RaiseError:
        return rt::RaiseError(rt::MakeError(rt::EG_ARG, "OWNER")).AsLong();
      case Act::BreakPlain:
        // The value is a plain string, so the handler receives something that AsError does not
        // recognise as an error object.
        rt::Break(rt::Value("cancelled"));
      case Act::ThrowCpp:
        throw std::runtime_error("owner failed");
      case Act::CatchOwnError:
        // The owner's own guarded region catches first.
        return rt::Guarded([] { return rt::RaiseError(rt::MakeError(rt::EG_ARG, "X")).AsLong(); },
                           int32_t(-1), true);
    }
    // Reached only if kind holds none of the listed enumerators, since each case above returns or
    // leaves by a throw or a break.
    return a.answer;
  }
};

class FakeRunWindow : public RunWindow {
 public:
  int stable = 0;
  void ForceStable() override { ++stable; }
  bool Quit() override { return false; }
};

// The handler in force before a call: counts what it is given and checks that the call's own
// trap is no longer installed when it runs.
struct SpyHandler {
  // One entry for each time the handler ran, so the size tells how many errors got through.
  std::vector<rt::Value> got;
  rt::BlockRef block;
  rt::BlockRef previous;
  // Starts true and is and-ed on each run, so one run under a different handler leaves it false
  // for good. It also stays true when the handler was not run at all.
  bool inForceDuringEval = true;

  SpyHandler() {
    // The block captures this, so the spy must stay at its address while the block is installed.
    block = rt::MakeBlock([this](rt::Args a) {
      got.push_back(a.empty() ? rt::Value() : a[0]);
      inForceDuringEval = inForceDuringEval && rt::ErrorBlock() == block;
      return rt::Value();
    });
    // SetErrorBlock hands back the handler it replaces, which the destructor needs in order to
    // restore it. Spies therefore have to end in the reverse order of their creation, as local
    // variables do.
    previous = rt::SetErrorBlock(block);
  }
  ~SpyHandler() { rt::SetErrorBlock(previous); }
};

class OwnerTest : public ::testing::Test {
 protected:
  // Builds a device without an owner. The device borrows the catalogue and the window from the
  // fixture, so it must not be used after the test body ends.
  std::shared_ptr<PtrDevice> Make() {
    PtrDevice::Services s;
    s.catalogue = printers_.catalogue.get();
    auto d = std::make_shared<PtrDevice>(nullptr, nullptr, std::move(s));
    d->SetPrintWindow(&window_);
    return d;
  }
  test::Printers printers_ = test::MakePrinters();
  FakeRunWindow window_;
};

// Maps a callback to the device's matching Call method so that the tests can loop over callbacks.
// The page counts for PrintSetPage alone; the default of 7 differs from every other answer the
// tests expect, so an echoed page is easy to recognise.
int32_t Call(PtrDevice& d, CB cb, int32_t page = 7) {
  switch (cb) {
    case CB::PrintStart:
      return d.CallPrintStart();
    case CB::PrintSetPage:
      return d.CallPrintSetPage(page);
    case CB::PrintPreBody:
      return d.CallPrintPreBody();
    case CB::PrintPageHeader:
      return d.CallPrintPageHeader();
    case CB::PrintPageBody:
      return d.CallPrintPageBody();
    case CB::PrintPostBody:
      return d.CallPrintPostBody();
    case CB::PrintPageFooter:
      return d.CallPrintPageFooter();
    case CB::PrintEnd:
      return d.CallPrintEnd();
  }
  return 0;
}

const CB kAll[] = {CB::PrintStart,    CB::PrintSetPage,  CB::PrintPreBody,    CB::PrintPageHeader,
                   CB::PrintPageBody, CB::PrintPostBody, CB::PrintPageFooter, CB::PrintEnd};

// The owner offers nothing, yet the body is still called: a device does not ask whether the body
// is offered. The other seven are answered by the device itself.
TEST_F(OwnerTest, MissingCallbacksAnswerTheirDefaultsWithoutACall) {
  auto d = Make();
  TestOwner owner;  // offers nothing: only the required body
  owner.acts[CB::PrintPageBody] = {-2};
  d->SetReportOwner(&owner);
  SpyHandler spy;
  // PrintSetPage has no fixed default but gives back the requested page, here the 7 from Call.
  const std::map<CB, int32_t> expected = {{CB::PrintStart, -1},      {CB::PrintSetPage, 7},
                                          {CB::PrintPreBody, -1},    {CB::PrintPageHeader, -1},
                                          {CB::PrintPageBody, -2},   {CB::PrintPostBody, -1},
                                          {CB::PrintPageFooter, -1}, {CB::PrintEnd, -1}};
  for (CB cb : kAll) EXPECT_EQ(Call(*d, cb), expected.at(cb)) << OwnerCallbackName(cb);
  // The marker for an unknown last page passes through unchanged as well.
  EXPECT_EQ(d->CallPrintSetPage(kUnknownLastPage), kUnknownLastPage);
  EXPECT_EQ(owner.log, std::vector<std::string>{"PrintPageBody"});
  EXPECT_TRUE(spy.got.empty());
  EXPECT_EQ(window_.stable, 0);
}

// Each answer differs from the device's default in at least some callbacks, such as 3 for a
// request for page 7 and 5 from PrintEnd, which shows that the owner's number is passed on
// unaltered.
TEST_F(OwnerTest, OfferedCallbacksAreCalledAndAnswered) {
  auto d = Make();
  TestOwner owner;
  owner.offers.insert(std::begin(kAll), std::end(kAll));
  owner.acts = {{CB::PrintStart, {0}},       {CB::PrintSetPage, {3}},   {CB::PrintPreBody, {-2}},
                {CB::PrintPageHeader, {-3}}, {CB::PrintPageBody, {-1}}, {CB::PrintPostBody, {-2}},
                {CB::PrintPageFooter, {-1}}, {CB::PrintEnd, {5}}};
  d->SetReportOwner(&owner);
  for (CB cb : kAll) EXPECT_EQ(Call(*d, cb), owner.acts[cb].answer) << OwnerCallbackName(cb);
  EXPECT_EQ(owner.log.size(), 8u);
}

// Each row scripts one failure in one callback. An error object, a plain break and a C++ exception
// all end in -3, one call of the previous handler and one ForceStable. An error the owner catches
// itself leaves no trace outside and its -1 is an ordinary answer.
TEST_F(OwnerTest, ErrorsEscapingTheOwnerGoToThePreviousHandler) {
  struct Case {
    const char* what;
    CB cb;
    Act act;
    int32_t expected;
    bool handled;  // the previous handler got something
    bool isError;  // ... and it was an error object
  };
  const Case kCases[] = {
      {"error in the header", CB::PrintPageHeader, {0, Act::RaiseError}, -3, true, true},
      {"error in set page", CB::PrintSetPage, {0, Act::RaiseError}, -3, true, true},
      {"plain break in the body", CB::PrintPageBody, {0, Act::BreakPlain}, -3, true, false},
      {"C++ failure in the footer", CB::PrintPageFooter, {0, Act::ThrowCpp}, -3, true, true},
      {"error in the end", CB::PrintEnd, {0, Act::RaiseError}, -3, true, true},
      {"owner catches its own error", CB::PrintStart, {0, Act::CatchOwnError}, -1, false, false},
  };
  for (const Case& c : kCases) {
    // The window belongs to the fixture and lives through all rows, so its count has to start
    // again for each.
    window_.stable = 0;
    auto d = Make();
    TestOwner owner;
    owner.offers.insert(std::begin(kAll), std::end(kAll));
    owner.acts[c.cb] = c.act;
    d->SetReportOwner(&owner);
    // Installed before the call, because the device hands the failure to the handler that was in
    // force when the call began.
    SpyHandler spy;
    EXPECT_EQ(Call(*d, c.cb), c.expected) << c.what;
    EXPECT_EQ(spy.got.size(), c.handled ? 1u : 0u) << c.what;
    if (c.handled) {
      // Looked at only for handled rows, since got is empty in the others and has no first
      // element.
      EXPECT_EQ(rt::AsError(spy.got[0]) != nullptr, c.isError) << c.what;
    }
    EXPECT_TRUE(spy.inForceDuringEval) << c.what;
    // The device's own trap must be gone after the call too, or later errors would end up in it.
    EXPECT_EQ(rt::ErrorBlock(), spy.block) << c.what << ": the handler is back in force";
    EXPECT_EQ(window_.stable, c.handled ? 1 : 0) << c.what;
  }
}

// Without an owner the start still answers its default in silence, but the body has no default: it
// raises EG_NOMETHOD, which takes the same path as an error from the owner.
TEST_F(OwnerTest, NoOwnerMeansTheBodyIsMissing) {
  auto d = Make();
  SpyHandler spy;
  EXPECT_EQ(d->CallPrintStart(), -1);
  EXPECT_EQ(d->CallPrintPageBody(), -3);
  // ASSERT and not EXPECT, because the next lines read the first entry.
  ASSERT_EQ(spy.got.size(), 1u);
  ASSERT_NE(rt::AsError(spy.got[0]), nullptr);
  EXPECT_EQ(rt::AsError(spy.got[0])->genCode, rt::EG_NOMETHOD);
  EXPECT_EQ(window_.stable, 1);
}

// A device without a run window has nothing to make stable, but the error must still reach the
// handler and the answer must still be -3.
TEST_F(OwnerTest, NoRunWindowStillAnswersAbort) {
  auto d = Make();
  d->SetPrintWindow(nullptr);
  TestOwner owner;
  owner.acts[CB::PrintPageBody] = {0, Act::RaiseError};
  d->SetReportOwner(&owner);
  SpyHandler spy;
  EXPECT_EQ(d->CallPrintPageBody(), -3);
  EXPECT_EQ(spy.got.size(), 1u);
}

TEST_F(OwnerTest, ShowErrorMsgMakesTheWindowStableAndReports) {
  auto d = Make();
  SpyHandler spy;
  const rt::Value e(rt::ObjectRef(rt::MakeError(rt::EG_ARG, "X")));
  // The call answers the device itself, so the addresses are compared and not just the contents.
  EXPECT_EQ(&d->ShowErrorMsg(e), d.get());
  EXPECT_EQ(window_.stable, 1);
  ASSERT_EQ(spy.got.size(), 1u);
  EXPECT_TRUE(spy.got[0].ExactlyEquals(e));
}

// --- Owners reached by method name -----------------------------------------------------------

struct ByNameLog {
  std::vector<std::string> calls;
  // Both flags start true and are cleared by a bad call, so one wrong argument stays visible after
  // later good ones.
  bool deviceSeen = true;
  bool printFlagSeen = true;
};
// The methods are registered per class and hold no state of their own, so their log has to live
// outside the owner objects.
ByNameLog& NameLog() {
  static ByNameLog log;
  return log;
}

class BodyOnlyOwner : public rt::Object {
  RT_DECLARE_CLASS()
};
class FullOwner : public rt::Object {
  RT_DECLARE_CLASS()
};
class NoBodyOwner : public rt::Object {
  RT_DECLARE_CLASS()
};

// Wraps an answer so that the call is logged and its first argument is checked to be the device.
// The name is kept as a bare pointer, so it must be a string literal or live as long as the class.
rt::MethodFn Logged(const char* name, std::function<rt::Value(rt::Args)> answer) {
  return [name, answer](rt::Object&, rt::Args a) {
    NameLog().calls.emplace_back(name);
    if (a.empty() || !rt::IsInstanceOf(a[0], "PtrDevice")) NameLog().deviceSeen = false;
    return answer(a);
  };
}

rt::Value Minus1(rt::Args) {
  return rt::Value(-1);
}

RT_DEFINE_CLASS(BodyOnlyOwner, rt::Object, "TestBodyOnlyOwner", [](rt::ClassInfo& c) {
  c.Method("PrintPageBody", Logged("PrintPageBody", [](rt::Args a) {
             // The body must get a logical true as its second argument; a missing argument or
             // another type clears the flag as well.
             if (a.size() < 2 || !a[1].IsLogical() || !a[1].AsLogical())
               NameLog().printFlagSeen = false;
             return rt::Value(-2);
           }));
})

RT_DEFINE_CLASS(FullOwner, rt::Object, "TestFullOwner", [](rt::ClassInfo& c) {
  c.Method("PrintStart", Logged("PrintStart", Minus1));
  c.Method("PrintSetPage", Logged("PrintSetPage", [](rt::Args a) {
             return rt::Value(std::min(a.size() > 1 ? a[1].AsLong() : 0, 4));  // four pages
           }));
  c.Method("PrintPreBody", Logged("PrintPreBody", Minus1));
  c.Method("PrintPageHeader",
           Logged("PrintPageHeader", [](rt::Args) { return rt::Value("not a number"); }));
  // Shows that fractions are cut off and not rounded: -2.9 becomes -2, while rounding would give
  // -3, the answer for an abort.
  c.Method("PrintPageBody", Logged("PrintPageBody", [](rt::Args) { return rt::Value(-2.9); }));
  c.Method("PrintPostBody", Logged("PrintPostBody", Minus1));
  c.Method("PrintPageFooter", Logged("PrintPageFooter", Minus1));
  c.Method("PrintEnd", Logged("PrintEnd", Minus1));
})

RT_DEFINE_CLASS(NoBodyOwner, rt::Object, "TestNoBodyOwner",
                [](rt::ClassInfo& c) { c.Method("PrintStart", Logged("PrintStart", Minus1)); })

TEST_F(OwnerTest, OwnersByMethodName) {
  struct Case {
    const char* what;
    std::function<rt::ObjectRef()> make;
    std::map<CB, int32_t> answers;
    std::vector<std::string> calls;
    size_t errors;
  };
  const Case kCases[] = {
      {"only the body",
       [] { return std::make_shared<BodyOnlyOwner>(); },
       {{CB::PrintStart, -1},
        {CB::PrintSetPage, 32000},
        {CB::PrintPageBody, -2},
        {CB::PrintEnd, -1}},
       {"PrintPageBody"},
       0},
      {"every callback",
       [] { return std::make_shared<FullOwner>(); },
       {{CB::PrintStart, -1},
        {CB::PrintSetPage, 4},
        {CB::PrintPageHeader, 0},
        {CB::PrintPageBody, -2},
        {CB::PrintEnd, -1}},
       {"PrintStart", "PrintSetPage", "PrintPageHeader", "PrintPageBody", "PrintEnd"},
       0},
      {"no body",
       [] { return std::make_shared<NoBodyOwner>(); },
       {{CB::PrintStart, -1}, {CB::PrintPageBody, -3}},
       {"PrintStart"},
       1},
  };
  for (const Case& c : kCases) {
    NameLog() = {};
    auto d = Make();
    // Held here for the whole row, because the device does not keep the owner alive.
    rt::ObjectRef owner = c.make();
    d->SetReportOwner(owner);
    SpyHandler spy;
    // The map walks the callbacks in the order of the enum, which is the order that the expected
    // calls are listed in.
    for (const auto& [cb, answer] : c.answers)
      EXPECT_EQ(Call(*d, cb, kUnknownLastPage), answer) << c.what << " " << OwnerCallbackName(cb);
    EXPECT_EQ(NameLog().calls, c.calls) << c.what;
    EXPECT_TRUE(NameLog().deviceSeen) << c.what;
    EXPECT_TRUE(NameLog().printFlagSeen) << c.what;
    EXPECT_EQ(spy.got.size(), c.errors) << c.what;
  }
}

// FullOwner has every method, so the silent default from PrintStart and the error from the body
// can come only from the owner being gone.
TEST_F(OwnerTest, AnOwnerObjectThatIsGoneCountsAsMissing) {
  auto d = Make();
  {
    auto owner = std::make_shared<FullOwner>();
    d->SetReportOwner(owner);
    EXPECT_NE(d->ReportOwner(), nullptr);
  }
  // Cleared after the owner is gone, so that an empty log at the end proves that none of its
  // methods ran.
  NameLog() = {};
  SpyHandler spy;
  EXPECT_EQ(d->CallPrintStart(), -1);
  EXPECT_EQ(d->CallPrintPageBody(), -3);
  EXPECT_TRUE(NameLog().calls.empty());
  EXPECT_EQ(spy.got.size(), 1u);
}

// An owner object that implements the interface is called directly, and not kept alive.
class DirectOwner : public rt::Object, public TestOwner {};

TEST_F(OwnerTest, OwnerObjectsImplementingTheInterfaceAreCalledDirectly) {
  auto d = Make();
  auto owner = std::make_shared<DirectOwner>();
  owner->acts[CB::PrintPageBody] = {-2};
  d->SetReportOwner(rt::ObjectRef(owner));
  // With two base classes the ReportOwner part may lie at another address than the object, so the
  // cast is needed for a correct comparison.
  EXPECT_EQ(d->ReportOwner(), static_cast<ReportOwner*>(owner.get()));
  EXPECT_EQ(d->CallPrintPageBody(), -2);
  // The weak pointer is taken before the reset, so it expires only if the device holds no share in
  // the owner.
  std::weak_ptr<DirectOwner> weak = owner;
  owner.reset();
  EXPECT_TRUE(weak.expired()) << "the device does not keep its owner alive";
  EXPECT_EQ(d->ReportOwner(), nullptr);
  // Takes the error that the missing body raises, so that it does not reach the handler outside
  // the test.
  SpyHandler spy;
  EXPECT_EQ(d->CallPrintPageBody(), -3);
}

}  // namespace
}  // namespace kw
