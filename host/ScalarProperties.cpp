// Out-of-line destructors give each scalar property class one home for its vtable and type
// information, so that a property made in a plug-in module and one made by the host program are
// of the same type.
#include "host/DoubleProperty.h"
#include "host/IntegerProperty.h"
#include "host/LayoutProperty.h"
#include "host/SizeProperty.h"
#include "host/StringProperty.h"

namespace vlm {

DoubleProperty::~DoubleProperty() = default;
IntegerProperty::~IntegerProperty() = default;
LayoutProperty::~LayoutProperty() = default;
SizeProperty::~SizeProperty() = default;
StringProperty::~StringProperty() = default;

} // namespace vlm
