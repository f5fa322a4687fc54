// petalon._core: the engine for the Python package. The package (python/petalon) turns data
// frames, dicts and keyword arguments into a Source and the command's options; this module reads,
// lays out and writes without holding the interpreter's lock.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>

#include "engine/io/InputError.h"
#include "engine/output/CairoModule.h"
#include "engine/pipeline/PluginRunner.h"
#include "python/src/Drawing.h"

namespace py = pybind11;
using namespace petalon;
using petalon::python::Drawing;
using petalon::python::Source;

namespace {

// Given no base object, the array constructor copies v, so the result owns its numbers and the
// vector may go out of scope afterwards. The caller must hold the interpreter's lock.
template <typename T>
py::array_t<T> toArray(const std::vector<T>& v) {
  return py::array_t<T>(static_cast<py::ssize_t>(v.size()), v.data());
}

// Ctrl-C while the engine runs is seen between its steps: the run stops there, with nothing written.
void stopOnInterrupt() {
  // draw passes this function to Drawing after giving up the lock, so it must be taken back before
  // any Python call.
  py::gil_scoped_acquire gil;
  // Nonzero means that a Python signal handler raised. The thrown object takes over that pending
  // error, which needs the lock, and carries it out through the engine and draw.
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Each item of columns is (name, None, numbers) or (name, texts, codes). All Python objects are
// converted first, under the lock; only then does Drawing run without it.
std::unique_ptr<Drawing> draw(const std::string& kind, const std::string& name, const std::string& json, const py::list& columns,
                              std::size_t rows, const std::vector<std::string>& arguments, const std::string& modulePath) {
  Source source;
  source.name = name;
  source.rows = rows;
  if (kind == "path") source.kind = Source::Kind::Path;
  else if (kind == "json") source.kind = Source::Kind::Json, source.json = json;
  else if (kind == "columns") source.kind = Source::Kind::Columns;
  else throw py::value_error("unknown source kind " + kind);
  // The arrays stay referenced here while the engine reads them without the lock.
  std::vector<py::array> held;
  for (const py::handle item : columns) {
    const py::tuple column = item.cast<py::tuple>();
    MemoryColumn c;
    c.name = column[0].cast<std::string>();
    if (column[1].is_none()) {
      // An array that is already contiguous doubles comes back as it is; another is converted into
      // a new one, so int64 [1, 2] becomes [1.0, 2.0]. A failed conversion gives a null handle,
      // hence the test below.
      auto numbers = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(column[2]);
      if (!numbers) throw py::type_error("column " + c.name + ": expected an array of numbers");
      c.numeric = true;
      c.numbers = {numbers.data(), static_cast<std::size_t>(numbers.size())};
      // Moving the handle leaves the array's buffer in place, so the pointer taken above stays
      // valid, also when held grows.
      held.push_back(std::move(numbers));
    } else {
      c.texts = column[1].cast<std::vector<std::string>>();
      // forcecast accepts lossy conversions too: a code of 1.9 arrives as 1.
      auto codes = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(column[2]);
      if (!codes) throw py::type_error("column " + c.name + ": expected an array of codes");
      c.codes = {codes.data(), static_cast<std::size_t>(codes.size())};
      held.push_back(std::move(codes));
    }
    source.columns.push_back(std::move(c));
  }
  // Declared after held and so destroyed before it: the lock is back when the array references are
  // dropped, whether Drawing returns or throws.
  py::gil_scoped_release unlocked;
  return std::make_unique<Drawing>(std::move(source), arguments, modulePath, stopOnInterrupt);
}

} // namespace

extern "C" const petalon::CairoModule* petalonCairoModule();

PYBIND11_MODULE(_core, m) {
  m.doc() = "The Petalon engine: reads a tree, lays it out as a sunburst and writes it.";
  m.attr("__version__") = PETALON_VERSION;
  // The pictures' shaping and drawing are linked into this module, not opened beside it.
  useCairoModule(*petalonCairoModule());

  // The kinds of failure, as the package raises them.
  static py::exception<InputError> inputError(m, "InputError", PyExc_ValueError);
  // Static, because the translator below captures nothing and is still called after the module's
  // initialisation has returned.
  static py::exception<python::UsageError> usageError(m, "UsageError", PyExc_ValueError);
  // The first matching handler wins, so UsageError, which derives from std::runtime_error, must
  // come before it or it would surface as OSError. An exception that leaves this function goes on
  // to the next translator.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const OptionMismatch& e) {
      usageError(e.what());
    } catch (const InputError& e) {
      inputError(e.what());
    } catch (const LayoutError& e) {
      inputError(e.what());
    } catch (const python::UsageError& e) {
      usageError(e.what());
    } catch (const py::error_already_set&) {
      throw;
    } catch (const std::bad_alloc&) {
      // pybind11's own translator turns this into MemoryError.
      throw;
    } catch (const std::runtime_error& e) {
      // A destination that cannot be written, a write that failed.
      PyErr_SetString(PyExc_OSError, e.what());
    }
  });

  // No constructor is bound: Python gets its instances from draw, whose unique_ptr matches the
  // default holder and hands over ownership.
  py::class_<Drawing>(m, "Drawing")
      .def_property_readonly("warnings", &Drawing::warnings)
      .def_property_readonly("incomplete", &Drawing::incomplete)
      .def_property_readonly("node_count", &Drawing::nodeCount)
      .def("write", &Drawing::write, py::arg("path"), py::arg("format") = "", py::call_guard<py::gil_scoped_release>())
      .def("render",
           [](const Drawing& d, const std::string& format) {
             // Filled without the lock, but turned into a Python object only once the inner block
             // has taken it back. Returned as a plain std::string it would be decoded as UTF-8,
             // which a PNG is not.
             std::string bytes;
             {
               py::gil_scoped_release unlocked;
               bytes = d.render(format);
             }
             return py::bytes(bytes);
           },
           py::arg("format"))
      .def("nodes",
           [](const Drawing& d) {
             python::NodeTable t;
             {
               py::gil_scoped_release unlocked;
               t = d.nodes();
             }
             py::dict columns;
             columns["id"] = toArray(t.id);
             columns["parent"] = toArray(t.parent);
             // Text becomes a list of str, while the other columns are numpy arrays; index i is
             // the same node in all of them.
             columns["name"] = py::cast(t.name);
             columns["depth"] = toArray(t.depth);
             columns["weight"] = toArray(t.weight);
             columns["value"] = toArray(t.value);
             columns["start_angle"] = toArray(t.startAngle);
             columns["end_angle"] = toArray(t.endAngle);
             columns["inner_radius"] = toArray(t.innerRadius);
             columns["outer_radius"] = toArray(t.outerRadius);
             return columns;
           })
      .def("polygons", [](const Drawing& d) {
        std::vector<std::vector<double>> all;
        {
          py::gil_scoped_release unlocked;
          all = d.polygons();
        }
        py::list out;
        for (const std::vector<double>& xy : all) {
          // One row per point: 6 doubles make a 3 by 2 array, and an empty outline a 0 by 2 one.
          // Rows are contiguous, so the flat x, y sequence can be copied straight in.
          py::array_t<double> a({static_cast<py::ssize_t>(xy.size() / 2), py::ssize_t(2)});
          std::copy(xy.begin(), xy.end(), a.mutable_data());
          out.append(std::move(a));
        }
        return out;
      });

  m.def("draw", &draw, py::arg("kind"), py::arg("name"), py::arg("json"), py::arg("columns"), py::arg("rows"),
        py::arg("arguments"), py::arg("module_path"),
        "Reads a source (kind 'path', 'json' or 'columns') with the command's options and lays it out.");
}
