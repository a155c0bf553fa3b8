// The signature table of the expression builder and the user function libraries named in
// KWWIN.INI: which modules are kept, what they add to the table, and calling their functions.
#include <unistd.h>

#include "DataTestEnv.h"
#include "data/FunctionTable.h"

namespace kwtest {
namespace {

class FunctionLibraries : public DataEnv {
 protected:
  // Loads the libraries again under a new settings file.
  void Reload(const std::string& entries) {
    kw::AxitKwFunctionLibraries();
    WriteIni("[FunctionLibs]\n" + entries);
    kw::InitKwFunctionLibraries();
  }
  void InstallTestLibrary() {
    fs::copy_file(KW_TESTFN_MODULE, dir_ / "libKWTESTFN.so", fs::copy_options::overwrite_existing);
  }
  static size_t Builtins() { return kw::BuiltinFunctionSignatures().size(); }
};

TEST_F(FunctionLibraries, WithoutLibrariesTheTableHoldsTheBuiltinSignatures) {
  const auto& list = kw::FunctionList();
  ASSERT_EQ(list.size(), 87u);
  EXPECT_EQ(list.front(), "Abs(n)");
  EXPECT_EQ(list[54], "Pad(cdn,n,c)");
  EXPECT_EQ(list[69], "KwSQLCol(n)");
  EXPECT_EQ(list.back(), "Year(d)");
  EXPECT_EQ(kw::FunctionLibraryCount(), 0u);
  // Every listed function but the SQL column is callable by name.
  for (const std::string& sig : list) {
    std::string name = sig.substr(0, sig.find('('));
    EXPECT_EQ(rt::FunctionRegistry::Global().Contains(name), name != "KwSQLCol") << name;
  }
}

TEST_F(FunctionLibraries, ALibraryAddsItsSignaturesAndFunctions) {
  InstallTestLibrary();
  Reload("one=KWTESTFN.DLL\n");
  ASSERT_EQ(kw::FunctionLibraryCount(), 1u);
  const auto& list = kw::FunctionList();
  ASSERT_EQ(list.size(), Builtins() + 2);
  EXPECT_EQ(list[Builtins() - 1], "Year(d)");
  EXPECT_EQ(list[Builtins()], "Tax(n,n)");
  EXPECT_EQ(list[Builtins() + 1], "Vat(n)");

  struct Case {
    const char* expr;
    rt::Value expected;
  };
  const Case cases[] = {
      {"Tax(200, 10)", rt::Value(20.0)},
      {"tax(50, 50) + 1", rt::Value(26.0)},
      {"Vat(3)", rt::Value("VAT 3")},
      {"Tax('a', 1)", {}},             // the library refuses: an argument error, NIL when guarded
      {"Tax({1}, 1)", {}},             // arrays are not passed to libraries
      {"Upper('a')", rt::Value("A")},  // a library cannot replace the runtime's functions
  };
  for (const Case& c : cases) EXPECT_TRUE(Eval(c.expr).ExactlyEquals(c.expected)) << c.expr;

  kw::AxitKwFunctionLibraries();
  EXPECT_FALSE(rt::FunctionRegistry::Global().Contains("Tax"));
  EXPECT_TRUE(Eval("Tax(1, 1)").IsNil());  // no longer compiles
  EXPECT_EQ(kw::FunctionLibraryCount(), 0u);
}

TEST_F(FunctionLibraries, AModuleNamedTwiceIsKeptTwice) {
  InstallTestLibrary();
  Reload("a=KWTESTFN.DLL\nb=libKWTESTFN.so\n");
  EXPECT_EQ(kw::FunctionLibraryCount(), 2u);
  ASSERT_EQ(kw::FunctionList().size(), Builtins() + 4);
  EXPECT_EQ(kw::FunctionList()[Builtins() + 2], "Tax(n,n)");
  EXPECT_EQ(Eval("Tax(10, 10)").AsDouble(), 1.0);
  kw::AxitKwFunctionLibraries();
  EXPECT_EQ(kw::FunctionLibraryCount(), 0u);
}

TEST_F(FunctionLibraries, UnusableEntriesAreSkippedSilently) {
  InstallTestLibrary();
  fs::copy_file(KW_EMPTYFN_MODULE, dir_ / "libKWEMPTYFN.so");
  WriteFile("libBROKEN.so", "not a module");
  Reload(
      "a=\n"
      "b=MISSING.DLL\n"
      "c=KW2ENG32.DLL\n"  // loads, but has no kwFunctionList
      "d=KWEMPTYFN.DLL\n"
      "e=BROKEN.DLL\n"
      "f=KWTESTFN.DLL\n");
  EXPECT_EQ(kw::FunctionLibraryCount(), 1u);
  EXPECT_EQ(kw::FunctionList().size(), Builtins() + 2);
  EXPECT_TRUE(errorDialogs_.empty());
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(FunctionLibraries, ABareNameIsNeverTakenFromTheCurrentFolder) {
  fs::path elsewhere = dir_ / "cwd";
  fs::create_directories(elsewhere);
  fs::copy_file(KW_TESTFN_MODULE, elsewhere / "libKWTESTFN.so");
  fs::path previous = fs::current_path();
  fs::current_path(elsewhere);
  Reload("a=KWTESTFN.DLL\n");
  fs::current_path(previous);
  EXPECT_EQ(kw::FunctionLibraryCount(), 0u);
  EXPECT_EQ(kw::FunctionList().size(), Builtins());

  // Named with its folder it is found there.
  Reload("a=" + (elsewhere / "libKWTESTFN.so").string() + "\n");
  EXPECT_EQ(kw::FunctionLibraryCount(), 1u);
}

rt::Value HostTax(rt::Args) {
  return rt::Value("host");
}

TEST_F(FunctionLibraries, FreeingKeepsANameSomeoneElseRegisteredSince) {
  InstallTestLibrary();
  Reload("a=KWTESTFN.DLL\n");
  rt::FunctionRegistry::Global().Register("Tax", HostTax);
  kw::AxitKwFunctionLibraries();
  EXPECT_EQ(Eval("Tax(1, 2)").AsString(), "host");
  rt::FunctionRegistry::Global().Unregister("Tax");
}

TEST_F(FunctionLibraries, UnloadFreesTheLibrariesThroughTheExitProcedure) {
  InstallTestLibrary();
  Reload("a=KWTESTFN.DLL\n");
  ASSERT_TRUE(rt::FunctionRegistry::Global().Contains("Vat"));
  kw::Library::Shutdown();
  EXPECT_EQ(kw::FunctionLibraryCount(), 0u);
  EXPECT_FALSE(rt::FunctionRegistry::Global().Contains("Vat"));
  ASSERT_TRUE(kw::Library::Startup());  // the fixture shuts down once more
}

}  // namespace
}  // namespace kwtest
