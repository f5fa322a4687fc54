// The plug-in registry, the module loader and the diagnostic streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "tests/host/HostTestSupport.h"

using namespace vlm;

namespace {

// Takes its name and release from the constructor, so one class can stand for several plug-ins and
// releases.
class InlineAlgorithm : public Algorithm {
public:
  InlineAlgorithm(const PluginContext* context, std::string name, std::string release)
      : Algorithm(context), pluginName(std::move(name)), pluginRelease(std::move(release)) {
    // Declared during construction, so the sample object made at registration already carries it
    // and the descriptor can list it.
    addInParameter<DoubleProperty>("weights", "", "none", false);
  }
  std::string name() const override { return pluginName; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "now"; }
  std::string info() const override { return "made in the test"; }
  std::string release() const override { return pluginRelease; }
  // The velmoraMajor and velmoraMinor checks below read "4" and "10" out of this text.
  std::string velmoraRelease() const override { return "4.10.0"; }
  bool run() override { return true; }

private:
  std::string pluginName, pluginRelease;
};

// Counts the objects it makes, which lets the tests tell the sample made at registration from
// those made on request.
class InlineFactory : public FactoryInterface {
public:
  InlineFactory(std::string name, std::string release) : name(std::move(name)), release(std::move(release)) {}
  // The caller owns the new object; the context is passed on unchanged and may be null.
  Plugin* createPluginObject(PluginContext* context) override {
    ++created;
    return new InlineAlgorithm(context, name, release);
  }
  int created = 0;

private:
  std::string name, release;
};

bool listed(const std::string& name) {
  // Kept in a local, so that begin and end below belong to the same list.
  const auto names = PluginLister::availablePlugins();
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(PluginRegistry, RegisterFindCreate) {
  // Static, because the registry goes on using the factory by address after registration and the
  // factory must outlive the test.
  static InlineFactory factory("HostTestInline", "1.2.3");
  // The registry is shared by the whole process, so each test needs a plug-in name of its own.
  ASSERT_FALSE(PluginLister::pluginExists("HostTestInline"));
  PluginLister::registerPlugin(&factory);
  EXPECT_EQ(factory.created, 1); // one sample object, made with a null context, to learn the name
  EXPECT_TRUE(PluginLister::pluginExists("HostTestInline"));
  EXPECT_TRUE(listed("HostTestInline"));
  const auto names = PluginLister::availablePlugins();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  const PluginDescriptor* d = PluginLister::descriptor("HostTestInline");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->release, "1.2.3");
  ASSERT_EQ(d->parameters.parameters.size(), 1u);
  EXPECT_EQ(d->parameters.parameters[0].type, "N3vlm14DoublePropertyE");

  std::unique_ptr<Graph> g(newGraph());
  DataSet data;
  AlgorithmContext context(g.get(), &data);
  std::unique_ptr<Plugin> first(PluginLister::getPluginObject("HostTestInline", &context));
  std::unique_ptr<Plugin> second(PluginLister::getPluginObject("HostTestInline", &context));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first.get(), second.get()); // a new object each time
  // One sample from the registration plus the two objects requested above.
  EXPECT_EQ(factory.created, 3);
  auto* algorithm = dynamic_cast<Algorithm*>(first.get());
  ASSERT_NE(algorithm, nullptr);
  // The algorithm takes its graph and data set from the context it was created with.
  EXPECT_EQ(algorithm->graph, g.get());
  EXPECT_EQ(algorithm->dataSet, &data);
  EXPECT_EQ(algorithm->category(), "Algorithm");
  EXPECT_EQ(algorithm->parameters.parameters.size(), 1u);

  // An unknown name gives null or false in all three lookups, with no exception.
  EXPECT_EQ(PluginLister::getPluginObject("NoSuchPlugin", &context), nullptr);
  EXPECT_FALSE(PluginLister::pluginExists("NoSuchPlugin"));
  EXPECT_EQ(PluginLister::descriptor("NoSuchPlugin"), nullptr);
}

TEST(PluginRegistry, ASecondFactoryForATakenNameIsIgnored) {
  static InlineFactory original("HostTestTwice", "1.0");
  static InlineFactory impostor("HostTestTwice", "9.9");
  PluginLister::registerPlugin(&original);
  // Starts capturing after the first registration, so the warning can come only from the second.
  hosttest::CapturedDiagnostics diagnostics;
  PluginLister::registerPlugin(&impostor);
  EXPECT_NE(diagnostics.warningText().find("HostTestTwice"), std::string::npos);
  EXPECT_EQ(PluginLister::descriptor("HostTestTwice")->release, "1.0");
  // Created through the registry, so the release shows which of the two factories it kept.
  std::unique_ptr<Plugin> made(PluginLister::getPluginObject("HostTestTwice", nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->release(), "1.0");
  // The name is known only from a sample object, so even a refused factory has to make one.
  EXPECT_EQ(impostor.created, 1); // only the sample
  const auto names = PluginLister::availablePlugins();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("HostTestTwice")), 1);
}

TEST(PluginRegistry, ANullContextLeavesTheAlgorithmsPointersNull) {
  // Need not be static here, as it is never handed to the registry.
  InlineFactory factory("unregistered", "1");
  std::unique_ptr<Plugin> p(factory.createPluginObject(nullptr));
  auto* algorithm = dynamic_cast<Algorithm*>(p.get());
  ASSERT_NE(algorithm, nullptr);
  EXPECT_EQ(algorithm->graph, nullptr);
  EXPECT_EQ(algorithm->dataSet, nullptr);
  EXPECT_EQ(algorithm->pluginProgress, nullptr);
}

TEST(PluginRegistry, VersionFieldsComeFromTheReleaseTexts) {
  struct Case {
    const char* release;
    const char* major;
    const char* minor;
  } cases[] = {{"4.10.0", "4", "10"}, {"1.0", "1", "0"}, {"7", "7", "0"}, {"2.3.4.5", "2", "3"}};
  for (const Case& c : cases) {
    InlineFactory factory("unregistered", c.release);
    std::unique_ptr<Plugin> p(factory.createPluginObject(nullptr));
    EXPECT_EQ(p->major(), c.major) << c.release;
    EXPECT_EQ(p->minor(), c.minor) << c.release;
    // Stays "4" in each row, as it depends on velmoraRelease and not on the plug-in's own release.
    EXPECT_EQ(p->velmoraMajor(), "4");
    EXPECT_EQ(p->velmoraMinor(), "10");
  }
}

TEST(PluginLoader, AMissingOrBrokenModuleIsRefusedWithTheLoadersMessage) {
  const std::string missing = "/nonexistent/dir/libnothing.so";
  std::string message;
  EXPECT_FALSE(PluginLibraryLoader::loadPluginLibrary(missing, message));
  EXPECT_NE(message.find("libnothing.so"), std::string::npos) << message;

  const std::string notALibrary = testing::TempDir() + "host_test_not_a_library.so";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the loader opens it.
  std::ofstream(notALibrary) << "plain text\n";
  // Cleared so that a message found below must come from the second call.
  message.clear();
  EXPECT_FALSE(PluginLibraryLoader::loadPluginLibrary(notALibrary, message));
  EXPECT_FALSE(message.empty());
  std::remove(notALibrary.c_str());
}

// The module registers through the host's own registry; loading it again registers nothing more.
TEST(PluginLoader, AModuleRegistersAtLoadAndOnlyOnce) {
  hosttest::CapturedDiagnostics diagnostics;
  std::string message;
  // Fatal on failure, since the rest of the test needs the plug-in from this module.
  ASSERT_TRUE(PluginLibraryLoader::loadPluginLibrary(HOST_TEST_MODULE_PATH, message)) << message;
  EXPECT_TRUE(PluginLister::pluginExists("HostTestModulePlugin"));
  EXPECT_TRUE(PluginLibraryLoader::loadPluginLibrary(HOST_TEST_MODULE_PATH, message)) << message;
  // A second registration under a taken name gives a warning, so an empty text shows that none was
  // tried.
  EXPECT_EQ(diagnostics.warningText(), ""); // no second registration attempt

  std::unique_ptr<Graph> g(newGraph());
  // Built without a data set, which the context accepts.
  AlgorithmContext context(g.get());
  std::unique_ptr<Plugin> p(PluginLister::getPluginObject("HostTestModulePlugin", &context));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->info(), "registered at load");
  auto* algorithm = dynamic_cast<Algorithm*>(p.get());
  ASSERT_NE(algorithm, nullptr);
  EXPECT_TRUE(algorithm->run());
}

TEST(DiagnosticStreams, RedirectAndRestore) {
  EXPECT_EQ(&error(), &std::cerr);
  EXPECT_EQ(&warning(), &std::cerr);
  std::ostringstream errors, warnings;
  // The setter returns the stream it replaces, which is what makes a later restore possible.
  std::ostream* previousError = setErrorStream(&errors);
  std::ostream* previousWarning = setWarningStream(&warnings);
  EXPECT_EQ(previousError, &std::cerr);
  EXPECT_EQ(previousWarning, &std::cerr);
  error() << "an error" << std::endl;
  warning() << "a warning" << std::endl;
  EXPECT_EQ(errors.str(), "an error\n");
  EXPECT_EQ(warnings.str(), "a warning\n");
  // Null brings back std::cerr, while the next line restores by passing the saved stream. Both
  // must happen before the string streams go out of scope, or later diagnostics would write to
  // destroyed objects.
  EXPECT_EQ(setErrorStream(nullptr), &errors);
  EXPECT_EQ(setWarningStream(previousWarning), &warnings);
  EXPECT_EQ(&error(), &std::cerr);
  EXPECT_EQ(&warning(), &std::cerr);
}

} // namespace
