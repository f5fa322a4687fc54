// The tests draw with the cairo room linked into them, through the module's own entry: the
// parts they call and the writers share one copy of its fonts.
#include "engine/output/CairoModule.h"

extern "C" const petalon::CairoModule* petalonCairoModule();

namespace {
const bool used = (petalon::useCairoModule(*petalonCairoModule()), true);
} // namespace
