// A loadable module that registers one plug-in from its static initialisation, like a real one.
#include "host/Velmora.h"

namespace {

// Loading the module constructs the static factory, whose constructor registers itself with the
// plug-in lister. Its createPluginObject then makes a new plug-in from a context, and run succeeds
// only if a graph came with it.
class ModulePlugin : public vlm::Algorithm {
public:
  explicit ModulePlugin(const vlm::PluginContext* context) : vlm::Algorithm(context) {
    addInParameter<bool>("flag", "", "true", false);
  }
  std::string name() const override { return "HostTestModulePlugin"; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "today"; }
  std::string info() const override { return "registered at load"; }
  std::string release() const override { return "2.3.4"; }
  std::string velmoraRelease() const override { return "5.6"; }
  bool run() override { return graph != nullptr; }
};

class ModuleFactory : public vlm::FactoryInterface {
public:
  ModuleFactory() { vlm::PluginLister::registerPlugin(this); }
  vlm::Plugin* createPluginObject(vlm::PluginContext* context) override { return new ModulePlugin(context); }
};

// Its constructor runs during static initialisation, which is what registers the factory without a
// call from elsewhere.
ModuleFactory moduleFactory;

} // namespace
