#include <sstream>
#include <string>

#include "properties/Diagnostics.h"
#include "tests/container/ContainerTestSupport.h"

namespace containertest {
namespace {

const std::string DOUBLE_TYPE = "std::vector<double, std::allocator<double> >";
const std::string COORD_TYPE =
    "std::vector<vlm::Vector<float, 3u, double>, std::allocator<vlm::Vector<float, 3u, double> > >";
const std::string SUFFIX = "unexpected state value (serious bug)\n";

// The signature texts for the vector of doubles; the other instantiation reads the same with its
// own type text in place of every occurrence of DOUBLE_TYPE.
enum Op { SET, COMPRESS, SET_ALL, DESTRUCTOR, GET, GET_NOT_DEFAULT, FIND_ALL_VALUES };
const char* const DOUBLE_SIGNATURES[] = {
    "void vlm::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = std::vector<double, "
    "std::allocator<double> >]",
    "void vlm::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) [with TYPE = "
    "std::vector<double, std::allocator<double> >]",
    "void vlm::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = std::vector<double, std::allocator<double> >]",
    "vlm::MutableContainer<TYPE>::~MutableContainer() [with TYPE = std::vector<double, std::allocator<double> >]",
    "typename vlm::StoredType<TYPE>::ReturnedConstValue vlm::MutableContainer<TYPE>::get(unsigned int) const [with "
    "TYPE = std::vector<double, std::allocator<double> >; typename vlm::StoredType<TYPE>::ReturnedConstValue = const "
    "std::vector<double, std::allocator<double> >&]",
    "typename vlm::StoredType<TYPE>::ReturnedValue vlm::MutableContainer<TYPE>::get(unsigned int, bool&) const [with "
    "TYPE = std::vector<double, std::allocator<double> >; typename vlm::StoredType<TYPE>::ReturnedValue = "
    "std::vector<double, std::allocator<double> >&]",
    "vlm::IteratorValue* vlm::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const [with TYPE = "
    "std::vector<double, std::allocator<double> >]",
};

template <typename T>
std::string line(Op op) {
  std::string text = DOUBLE_SIGNATURES[op];
  if constexpr (std::is_same_v<T, CoordVec>)
    for (std::size_t at; (at = text.find(DOUBLE_TYPE)) != std::string::npos;)
      text.replace(at, DOUBLE_TYPE.size(), COORD_TYPE);
  return text + SUFFIX;
}

// Captures vlm::error() for the lifetime of the object.
class ErrorCapture {
public:
  ErrorCapture() : _previous(vlm::setErrorStream(&_out)) {}
  ~ErrorCapture() { vlm::setErrorStream(_previous); }
  std::string take() {
    std::string s = _out.str();
    _out.str("");
    return s;
  }

private:
  std::ostringstream _out;
  std::ostream* _previous;
};

template <typename T>
class Diagnostics : public ::testing::Test {};
using Types = ::testing::Types<DoubleVec, CoordVec>;
TYPED_TEST_SUITE(Diagnostics, Types);

constexpr int BROKEN = 2;

TYPED_TEST(Diagnostics, EachOperationReportsAnImpossibleStateAndDoesNoHarm) {
  ErrorCapture capture;
  auto c = std::make_unique<vlm::MutableContainer<TypeParam>>();
  c->setAll(value<TypeParam>(8));
  c->set(3, value<TypeParam>(1));
  c->set(5, value<TypeParam>(2));
  ASSERT_EQ(capture.take(), "");
  Access::forceState(*c, BROKEN);

  EXPECT_EQ(c->get(3), value<TypeParam>(8));
  EXPECT_EQ(capture.take(), line<TypeParam>(GET));

  bool notDefault = true;
  EXPECT_EQ(c->get(3, notDefault), value<TypeParam>(8));
  EXPECT_FALSE(notDefault);
  EXPECT_EQ(capture.take(), line<TypeParam>(GET_NOT_DEFAULT));

  EXPECT_EQ(c->findAll(TypeParam{}, false), nullptr);
  EXPECT_EQ(capture.take(), line<TypeParam>(FIND_ALL_VALUES));
  // A search for the default with equal true never reaches the state.
  EXPECT_EQ(c->findAll(value<TypeParam>(8), true), nullptr);
  EXPECT_EQ(capture.take(), "");

  // A store within a range of fewer than 11 ids makes no decision: only set reports.
  c->set(4, value<TypeParam>(3));
  EXPECT_EQ(capture.take(), line<TypeParam>(SET));
  c->set(3, value<TypeParam>(8)); // a reset
  EXPECT_EQ(capture.take(), line<TypeParam>(SET));
  // A store widening the range to 11 ids or more: the decision reports first.
  c->set(200, value<TypeParam>(3));
  EXPECT_EQ(capture.take(), line<TypeParam>(COMPRESS) + line<TypeParam>(SET));
  EXPECT_EQ(c->numberOfNonDefaultValues(), 2u);

  Access::forceState(*c, VECT);
  EXPECT_EQ(c->get(3), value<TypeParam>(1)); // nothing was stored or reset meanwhile
  EXPECT_EQ(c->get(4), value<TypeParam>(8));
  EXPECT_EQ(c->get(200), value<TypeParam>(8));
  EXPECT_EQ(capture.take(), "");

  // The destructor reports and still frees every copy (the sanitizer build checks for leaks).
  Access::forceState(*c, BROKEN);
  c.reset();
  EXPECT_EQ(capture.take(), line<TypeParam>(DESTRUCTOR));
}

TYPED_TEST(Diagnostics, SetAllReportsThenStartsAfresh) {
  ErrorCapture capture;
  for (bool sparse : {false, true}) {
    vlm::MutableContainer<TypeParam> c;
    c.set(1, value<TypeParam>(1));
    c.set(sparse ? 900 : 2, value<TypeParam>(2));
    Access::forceState(c, BROKEN);
    c.setAll(value<TypeParam>(6));
    EXPECT_EQ(capture.take(), line<TypeParam>(SET_ALL));
    EXPECT_EQ(Access::state(c), VECT);
    EXPECT_EQ(Access::maxIndex(c), UINT_MAX);
    EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
    EXPECT_EQ(c.get(1), value<TypeParam>(6));
    c.set(1, value<TypeParam>(3)); // the container works normally again
    EXPECT_EQ(c.get(1), value<TypeParam>(3));
    EXPECT_EQ(capture.take(), "");
  }
}

TYPED_TEST(Diagnostics, EmptyContainerAnswersGetsBeforeLookingAtTheState) {
  ErrorCapture capture;
  vlm::MutableContainer<TypeParam> c;
  Access::forceState(c, BROKEN);
  bool notDefault = true;
  EXPECT_TRUE(c.get(7).empty());
  EXPECT_TRUE(c.get(7, notDefault).empty());
  EXPECT_FALSE(notDefault);
  EXPECT_EQ(capture.take(), "");
  Access::forceState(c, VECT);
}

} // namespace
} // namespace containertest
