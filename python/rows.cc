/*
 * Binds the library's row writing and reliability rules as thin Python functions and value
 * classes. A call takes a Python-held Result, options or rule, hands it to the library, and turns
 * the answer into bytes, str, float, bool or a new object. Rows and diagnostics leave as bytes
 * because sample names may be in any encoding, while error texts come in as str and are turned
 * back into their original bytes. The module keeps no state of its own between calls. The class
 * behind PyResult has to be registered before Python calls the functions that take or return one.
 */
#include "python/rows.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "mirovant/mirovant.h"
#include "python/made.h"
#include "python/result.h"
#include "python/texts.h"

MIROVANT_PYTHON_MADE_ONLY(mirovant::RowOptions)

namespace py = pybind11;

namespace mirovant::python {

namespace {

// Built from pointer and length, so zero bytes inside the text survive. Returning the std::string
// itself would make pybind11 decode it as UTF-8, which throws for a name in another encoding.
py::bytes Bytes(const std::string& text) { return py::bytes(text.data(), text.size()); }

// A str's bytes as the library gave them: a lone surrogate is the byte
// that Text kept as one.
std::string LibraryBytes(const py::str& text) {
  // For example, a byte 0xE9 that was not valid UTF-8 stands in the str as U+DCE9 and comes out
  // here as 0xE9 again. A surrogate outside U+DC80 to U+DCFF stands for no byte, so encoding
  // fails.
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  // Python has already set the exception; error_already_set carries it through the C++ frames to
  // the caller.
  if (bytes == nullptr) throw py::error_already_set();
  // The encoder returned a new reference, so it is stolen, not borrowed; borrowing would leak one
  // bytes object per call. The cast copies the bytes out before that reference is dropped.
  return py::reinterpret_steal<py::bytes>(bytes).cast<std::string>();
}

// Pairs a name with its line for the library. The view is made over the bytes object's own buffer,
// so the caller keeps name alive while the sample is in use; the functions below do so by using
// the sample within the call that holds name.
RowSample SampleOf(const py::bytes& name, std::size_t line) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  // Asking for the size as well lets a name contain zero bytes; with a null size pointer Python
  // would refuse them.
  if (PyBytes_AsStringAndSize(name.ptr(), &data, &size) != 0) throw py::error_already_set();
  RowSample sample;
  sample.name = std::string_view(data, static_cast<std::size_t>(size));
  sample.line = line;
  return sample;
}

}  // namespace

// RowOptions is registered before the functions that take it, so that their generated signatures
// show its Python name.
void BindRows(py::module_& module) {
  py::class_<RowOptions>(module, "RowOptions", "What mirovant-id's options make of each row (mirovant.output).")
      .def(py::init([](bool json, int top, bool all, std::optional<double> min_score, bool reliable_only,
                       bool bcp47) {
             // Reaches Python as a ValueError: top=-1 gives "top must be 0 or more, not -1". Zero
             // is accepted and is the default.
             if (top < 0) throw py::value_error("top must be 0 or more, not " + std::to_string(top));
             // None and 0.0 must stay distinct although both store 0: None gives has_min_score
             // false, 0.0 gives it true. The designated initializers have to follow the order of
             // RowOptions' fields.
             return RowOptions{.format = json ? RowFormat::kJson : RowFormat::kTsv,
                               .top = top,
                               .all = all,
                               .has_min_score = min_score.has_value(),
                               .min_score = min_score.value_or(0),
                               .reliable_only = reliable_only,
                               .bcp47 = bcp47};
           }),
           py::arg("json") = false, py::arg("top") = 0, py::arg("all") = false, py::arg("min_score") = py::none(),
           py::arg("reliable_only") = false, py::arg("bcp47") = false)
      // Pickled with the OutputOptions of a job sent to another process.
      .def(py::pickle(
          [](const RowOptions& o) {
            // Seven plain values whose positions are the format of the pickle: the function below
            // reads them back by index, so a field added or moved here must change there too. The
            // format travels as a bool, true for JSON.
            return py::make_tuple(o.format == RowFormat::kJson, o.top, o.all, o.has_min_score, o.min_score,
                                  o.reliable_only, o.bcp47);
          },
          [](const py::tuple& t) {
            return RowOptions{.format = t[0].cast<bool>() ? RowFormat::kJson : RowFormat::kTsv,
                              .top = t[1].cast<int>(),
                              .all = t[2].cast<bool>(),
                              .has_min_score = t[3].cast<bool>(),
                              .min_score = t[4].cast<double>(),
                              .reliable_only = t[5].cast<bool>(),
                              .bcp47 = t[6].cast<bool>()};
          }));

  module.def(
      "row",
      [](const PyResult& result, const std::string& method, const RowOptions& options, const py::bytes& name,
         std::size_t line) {
        std::string out;
        // Only the exact string "ngram" selects kNgram; every other string is taken as the profile
        // method.
        AppendRow(result.result, method == "ngram" ? Method::kNgram : Method::kProfile, SampleOf(name, line),
                  options, out);
        return Bytes(out);
      },
      py::arg("result"), py::arg("method"), py::arg("options"), py::arg("name") = py::bytes(), py::arg("line") = 0,
      "The row mirovant-id writes for one sample, as bytes; method: the identifier's.");
  module.def(
      "row_diagnostic",
      [](const PyResult& result, const py::bytes& name, std::size_t line) {
        return Bytes(RowDiagnostic(result.result, SampleOf(name, line)));
      },
      py::arg("result"), py::arg("name") = py::bytes(), py::arg("line") = 0,
      "What mirovant-id says of a sample that failed or was cut; b'' for any other.");
  module.def(
      "score_text",
      [](double score) {
        // AppendScore adds to the end of its argument, hence the empty string to start from.
        std::string out;
        AppendScore(score, out);
        return out;
      },
      py::arg("score"), "A score as the rows give it, with five decimals.");
  module.def(
      "truncated_result",
      [](const PyResult& result) {
        // Works on a copy, so the Result the caller still holds keeps its own truncated mark.
        PyResult cut = result;
        cut.result.truncated = true;
        return cut;
      },
      py::arg("result"), "A copy of result marked as made from the beginning of a longer sample.");
  module.def(
      "failed_result",
      [](int status, const py::str& error) {
        // As mirovant-id numbers them: 1 nothing to identify, any other a
        // file that cannot be read, by mirovant's number for its error.
        PyResult failed;
        // The number for "nothing to identify" is asked of the library, not written here, so the
        // two cannot drift apart. That status stores 0 as the error's number; any other is kept as
        // given, so 5 becomes kCannotRead with 5.
        failed.result.error = status == StatusNumber({Failure::kNoText, 0, {}})
                                  ? Error{Failure::kNoText, 0, LibraryBytes(error)}
                                  : Error{Failure::kCannotRead, status, LibraryBytes(error)};
        return failed;
      },
      py::arg("status"), py::arg("error"),
      "A Result of a sample that was not identified: status 1 (nothing to identify) or\n"
      "the number of a file's error.");
}

void BindReliability(py::module_& module) {
  // Both rules are read once, when the module is set up, and supply the constructors' defaults:
  // ProfileRule() with no arguments equals the library's rule, and naming one argument changes
  // just that bar.
  const ProfileRule profile = ProfileReliability();
  const NgramRule ngram = NgramReliability();
  py::class_<ProfileRule>(module, "ProfileRule",
                          "The bars of the profiles' rule: a plain text of at least min_bytes bytes whose best\n"
                          "average is at least min_score and leads the second's by min_lead, or by\n"
                          "min_lead x lead_bytes / bytes for a text shorter than lead_bytes.")
      .def(py::init([](std::size_t min_bytes, double min_score, double min_lead, double lead_bytes) {
             // Filled by position: the last three are all doubles, so swapping two of them would
             // still compile and quietly change the rule.
             return ProfileRule{min_bytes, min_score, min_lead, lead_bytes};
           }),
           py::arg("min_bytes") = profile.min_bytes, py::arg("min_score") = profile.min_score,
           py::arg("min_lead") = profile.min_lead, py::arg("lead_bytes") = profile.lead_bytes)
      .def_readwrite("min_bytes", &ProfileRule::min_bytes)
      .def_readwrite("min_score", &ProfileRule::min_score)
      .def_readwrite("min_lead", &ProfileRule::min_lead)
      .def_readwrite("lead_bytes", &ProfileRule::lead_bytes)
      .def("__repr__", [](const ProfileRule& r) {
        // The floats go through Python's repr, which gives the shortest digits that read back as
        // the same value; std::to_string would keep six decimals and show 0.0000001 as 0.000000.
        return "ProfileRule(min_bytes=" + std::to_string(r.min_bytes) +
               ", min_score=" + py::repr(py::float_(r.min_score)).cast<std::string>() +
               ", min_lead=" + py::repr(py::float_(r.min_lead)).cast<std::string>() +
               ", lead_bytes=" + py::repr(py::float_(r.lead_bytes)).cast<std::string>() + ")";
      });
  // min_share is a long double in the library; Python sees it as the
  // nearest float.
  py::class_<NgramRule>(module, "NgramRule",
                        "The bars of the n-grams' rule: a plain text of at least min_bytes bytes, in a\n"
                        "script a scored language writes, whose best language has at least min_share\n"
                        "of the likelihood.")
      .def(py::init([](std::size_t min_bytes, double min_share) { return NgramRule{min_bytes, min_share}; }),
           py::arg("min_bytes") = ngram.min_bytes, py::arg("min_share") = static_cast<double>(ngram.min_share))
      .def_readwrite("min_bytes", &NgramRule::min_bytes)
      .def_property(
          "min_share", [](const NgramRule& r) { return static_cast<double>(r.min_share); },
          [](NgramRule& r, double share) { r.min_share = share; })
      .def("__repr__", [](const NgramRule& r) {
        // min_share is narrowed to double first, so the text shows the same value as the property.
        return "NgramRule(min_bytes=" + std::to_string(r.min_bytes) +
               ", min_share=" + py::repr(py::float_(static_cast<double>(r.min_share))).cast<std::string>() + ")";
      });

  // Python receives its own copy, so setting a field on it does not alter the rule the library
  // applies.
  module.def("profile_rule", &ProfileReliability, "The profiles' rule as the library marks its answers by it.");
  module.def("ngram_rule", &NgramReliability, "The n-grams' rule as the library marks its answers by it.");
  module.def(
      "profile_reliable",
      [](double best, double second, std::size_t bytes, bool plain, std::optional<ProfileRule> rule) {
        // With rule=None the library's rule is fetched at each call. The type of the first
        // argument picks between the two Reliable overloads.
        return Reliable(rule.value_or(ProfileReliability()), best, second, bytes, plain);
      },
      py::arg("best"), py::arg("second"), py::arg("bytes"), py::arg("plain") = true, py::arg("rule") = py::none(),
      "Whether the profiles' answer is reliable: best and second, the best two averages; bytes,\n"
      "the length of the text used; by the library's rule, or the one given.");
  module.def(
      "required_lead",
      [](std::size_t bytes, std::optional<ProfileRule> rule) {
        // As the class text puts it, shorter texts need a larger lead: with min_lead 0.02 and
        // lead_bytes 100, a text of 50 bytes needs 0.02 x 100 / 50 = 0.04.
        return RequiredLead(rule.value_or(ProfileReliability()), bytes);
      },
      py::arg("bytes"), py::arg("rule") = py::none(), "The lead over the second average a text of bytes needs.");
  module.def(
      "ngram_reliable",
      [](double share, std::size_t bytes, bool script_known, bool plain, std::optional<NgramRule> rule) {
        return Reliable(rule.value_or(NgramReliability()), share, bytes, script_known, plain);
      },
      py::arg("share"), py::arg("bytes"), py::arg("script_known") = true, py::arg("plain") = true,
      py::arg("rule") = py::none(),
      "Whether the n-grams' answer is reliable: share, the best language's share of the\n"
      "likelihood; bytes, the length of the text used.");
  // TextBytes returns a view into the Python object; taking text by value holds a reference to it
  // until PlainText has finished reading.
  module.def(
      "plain_text", [](py::object text) { return PlainText(TextBytes(text, "text")); }, py::arg("text"),
      "Whether at most 1 in 100 of the bytes is a control byte or not part of a UTF-8 character.");
}

}  // namespace mirovant::python
