// Out-of-line destructors give each scalar property class one home for its vtable and type
// information, so that a property made in a plug-in module and one made by the host program are
// of the same type.
#include "DoubleProperty.h"
#include "IntegerProperty.h"
#include "LayoutProperty.h"
#include "SizeProperty.h"
#include "StringProperty.h"

namespace vlm {

DoubleProperty::~DoubleProperty() = default;
IntegerProperty::~IntegerProperty() = default;
LayoutProperty::~LayoutProperty() = default;
SizeProperty::~SizeProperty() = default;
StringProperty::~StringProperty() = default;

} // namespace vlm
