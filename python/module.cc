// The Python module mirovant._mirovant: the library's Identifier, its
// results, its error and its version. The package mirovant (__init__.py)
// gives them their public names.
//
// The library is called without the Global Interpreter Lock, so that
// Python threads identify at once; every text is out of its Python object,
// or held by it unchanged, before the lock is let go.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "mirovant/mirovant.h"
#include "python/made.h"
#include "python/result.h"
#include "python/rows.h"
#include "python/texts.h"

namespace py = pybind11;

namespace mirovant::python {

namespace {

// What an Identifier was made with, as its pickle carries it: the
// languages folder made absolute where one was named (an Identifier made
// again in another folder reads the same languages), else none.
struct Arguments {
  // Tells a named folder from none, and is set together with languages in OpenFromPython and
  // Unpickled. PickledArguments writes None for the folder when it is false.
  bool has_languages = false;
  // The bytes of an absolute path, which need not be UTF-8. It stays empty when has_languages is
  // false, and Open then passes the empty name on to the library.
  std::string languages;
  // The caller's own word, not the method chosen from it: "default" is pickled as "default" and
  // settled again by the folder found where it is unpickled.
  std::string method;
  std::vector<std::string> only;
  std::vector<std::string> ignore;
  bool profile_measures = false;
  bool raw = false;
  std::string prior;
};

// An open Identifier, what Open noticed while reading the languages, and
// what it was made with.
struct PyIdentifier {
  // Opened in Open before Python sees the object. The bound methods take the object as const,
  // which is what lets several threads share it with the lock released.
  Identifier identifier;
  std::vector<std::string> warnings;
  Arguments arguments;
};

// The error of a languages folder that cannot be used.
struct LanguagesError {
  // The library's bytes, unconverted; the exception translator decodes them with Text, because
  // they may name a folder that is not UTF-8.
  std::string message;
  Failure failure;
};

// Matches the exact lower-case word; any other text, "" and "Ngram" included, raises ValueError.
// Open calls it, so a method from a pickle passes the same check as one from a caller.
Method ParseMethod(const std::string& name) {
  if (name == "default") return Method::kDefault;
  if (name == "ngram") return Method::kNgram;
  if (name == "profile") return Method::kProfile;
  throw py::value_error("method must be 'default', 'ngram' or 'profile', not " + py::repr(py::str(name)).cast<std::string>());
}

// Like ParseMethod, it builds Python objects for its message, so it must be called while the lock
// is held; Open does so before letting the lock go.
Prior ParsePrior(const std::string& name) {
  if (name == "default") return Prior::kDefault;
  if (name == "population") return Prior::kPopulation;
  if (name == "uniform") return Prior::kUniform;
  throw py::value_error("prior must be 'default', 'population' or 'uniform', not " +
                        py::repr(py::str(name)).cast<std::string>());
}

// Names or codes of languages: None for none, a str of names separated by
// commas (as mirovant-id's options take them), or an iterable of str.
std::vector<std::string> ParseNames(const py::object& names, const char* what) {
  std::vector<std::string> out;
  if (names.is_none()) return out;
  auto take = [&](py::handle item) {
    // The check comes before the cast because pybind11 also casts bytes to std::string, so a bytes
    // item would otherwise pass as a name.
    if (!PyUnicode_Check(item.ptr()))
      throw py::type_error(std::string(what) + " must hold str, not " + Py_TYPE(item.ptr())->tp_name);
    out.push_back(item.cast<std::string>());
  };
  // A str is itself iterable, so this test must come first: otherwise "fra,deu" would be read as
  // seven names of one character. The parts are kept just as split gives them: "fra, deu" gives
  // "fra" and " deu", and "" gives one empty name.
  if (PyUnicode_Check(names.ptr())) {
    for (py::handle part : names.attr("split")(",")) take(part);
    return out;
  }
  if (!py::isinstance<py::iterable>(names))
    throw py::type_error(std::string(what) + " must be None, a str or an iterable of str, not " +
                         Py_TYPE(names.ptr())->tp_name);
  // A bytes object gets this far, since it is iterable, but its items are int and take raises
  // TypeError on the first one. An exception raised by the iterable itself passes through to the
  // caller.
  for (py::handle item : names) take(item);
  return out;
}

// Raises ValueError, so it must run with the lock held. The callers in this file use it for the
// check and ignore the value it returns.
int NonNegative(int value, const char* what) {
  if (value < 0) throw py::value_error(std::string(what) + " must be 0 or more, not " + std::to_string(value));
  return value;
}

// The one way to an open PyIdentifier, for the constructor and for unpickling alike, so both get
// the same checks, errors and warnings. The words for method and prior are checked first, before
// any language is read.
std::unique_ptr<PyIdentifier> Open(Arguments arguments) {
  Options options;
  options.languages = arguments.languages;
  options.method = ParseMethod(arguments.method);
  options.prior = ParsePrior(arguments.prior);
  options.only = arguments.only;
  options.ignore = arguments.ignore;
  options.profile_measures = arguments.profile_measures;
  options.raw = arguments.raw;

  auto self = std::make_unique<PyIdentifier>();
  // Moved only now that options has its own copies; moved earlier, the lines above would copy from
  // emptied strings and lists.
  self->arguments = std::move(arguments);
  Status status;
  {
    // Nothing in this block may touch a Python object. The block ends before the status is looked
    // at, so the lock is held again for the throw and the warnings; status is declared outside to
    // outlive it.
    py::gil_scoped_release released;
    status = self->identifier.Open(options);
  }
  // The exception translator in the module body turns this into mirovant.Error. The unique_ptr
  // frees the half-made object on the way out.
  if (!status.ok()) throw LanguagesError{status.error.message, status.error.failure};
  self->warnings = std::move(status.warnings);
  py::object warn = py::module_::import("warnings").attr("warn");
  // Where the caller's filters turn warnings into errors, warn raises, the exception leaves Open
  // and self is freed, so no Identifier is made. Text is used because a message may hold bytes
  // that are not UTF-8.
  for (const std::string& warning : self->warnings) warn(Text(warning), PyExc_RuntimeWarning, 2);
  return self;
}

// Turns the constructor's Python arguments into plain C++ values and leaves the rest to Open. The
// words for method and prior are not checked until then, so a bad languages, only or ignore is
// reported before a bad method.
std::unique_ptr<PyIdentifier> OpenFromPython(const py::object& languages, const std::string& method,
                                             const py::object& only, const py::object& ignore, bool profile_measures,
                                             bool raw, const std::string& prior) {
  Arguments arguments;
  if (!languages.is_none()) {  // a str or path-like; its bytes as the system takes them
    py::module_ os = py::module_::import("os");
    // fsencode gives bytes for a str or path-like and raises TypeError for other types. Taking
    // bytes keeps a folder name that UTF-8 cannot express.
    arguments.languages = os.attr("fsencode")(languages).cast<std::string>();
    // The library takes no name as the default languages; here that is None.
    if (arguments.languages.empty())
      throw py::value_error("languages must name a folder, not '' (None: the default languages)");
    arguments.has_languages = true;
    // Given bytes, abspath returns bytes, so the name is not decoded on the way. With /data as the
    // working folder, "langs" becomes "/data/langs", and a later change of folder does not alter
    // what a pickle names.
    arguments.languages = os.attr("path").attr("abspath")(py::bytes(arguments.languages)).cast<std::string>();
  }
  arguments.method = method;
  arguments.prior = prior;
  arguments.only = ParseNames(only, "only");
  arguments.ignore = ParseNames(ignore, "ignore");
  arguments.profile_measures = profile_measures;
  arguments.raw = raw;
  return Open(std::move(arguments));
}

// The order of this tuple is the pickle's format: Unpickled reads the same seven positions, 0 for
// the folder up to 6 for the prior. A change here needs the same change there.
py::tuple PickledArguments(const PyIdentifier& self) {
  const Arguments& a = self.arguments;
  // Bytes rather than str, since the path need not be UTF-8. None keeps "no folder named"
  // distinct, so the default languages are looked up afresh where the pickle is loaded.
  py::object languages = a.has_languages ? py::object(py::bytes(a.languages)) : py::none();
  return py::make_tuple(languages, a.method, a.only, a.ignore, a.profile_measures, a.raw, a.prior);
}

// Rebuilds the arguments and opens the languages again; no language data travels in the pickle.
// Loading can therefore raise mirovant.Error or warn just as the constructor can, if the folder is
// not usable on that machine.
std::unique_ptr<PyIdentifier> Unpickled(const py::tuple& state) {
  // Checked first, because the fixed positions below are read without any further look at the
  // size.
  if (state.size() != 7) throw py::value_error("not the pickle of an Identifier");
  Arguments a;
  a.has_languages = !state[0].is_none();
  if (a.has_languages) a.languages = state[0].cast<std::string>();
  a.method = state[1].cast<std::string>();
  a.only = state[2].cast<std::vector<std::string>>();
  a.ignore = state[3].cast<std::vector<std::string>>();
  a.profile_measures = state[4].cast<bool>();
  a.raw = state[5].cast<bool>();
  a.prior = state[6].cast<std::string>();
  return Open(std::move(a));
}

// The text is converted before candidates is checked, so a wrong text is reported first. A text
// that cannot be identified is no exception: the Result returned carries the failure in its status
// and error.
py::object Identify(const PyIdentifier& self, py::object text, int candidates) {
  std::string_view bytes = TextBytes(text, "text");
  NonNegative(candidates, "candidates");
  // Declared outside the block so that it outlives it; the cast below makes a Python object and
  // needs the lock back.
  PyResult result;
  {
    py::gil_scoped_release released;  // text holds its bytes, and nothing changes them
    result.result = self.identifier.Identify(bytes, candidates);
  }
  return py::cast(std::move(result));
}

// identify_many hands the library its texts in runs of at most this many
// a thread and this many bytes, and looks for a signal (Ctrl-C) between
// two runs: enough to keep the threads busy, little enough that an
// interrupt is seen within a fraction of a second.
constexpr std::size_t kTextsPerThreadAtOnce = 1024;
// 16 MiB, or 16777216 bytes. The limit is tested before a text is added, so a run may pass it by
// the length of its last text.
constexpr std::size_t kBytesAtOnce = std::size_t{16} << 20;

// Cuts the texts into runs, identifies each run without the lock and gathers the results in the
// order of the texts. An empty texts skips the loop and returns an empty list.
py::list IdentifyMany(const PyIdentifier& self, const py::object& texts, int threads, int candidates) {
  NonNegative(threads, "threads");
  NonNegative(candidates, "candidates");
  // The views point into what batch holds, so batch must live until the last run is done. All
  // texts are taken up here, before the first one is identified.
  TextBatch batch(texts);
  const std::span<const std::string_view> all = batch.views();
  // Used only to size the runs; the library gets threads itself, 0 included. hardware_concurrency
  // may return 0 when the number is not known, and a most of 0 would make empty runs that never
  // advance, hence the 1.
  const std::size_t workers = threads > 0 ? static_cast<std::size_t>(threads)
                                          : std::max<std::size_t>(1, std::thread::hardware_concurrency());
  // With 8 workers a run holds at most 8 * 1024 = 8192 texts.
  const std::size_t most = workers * kTextsPerThreadAtOnce;
  std::vector<Result> results;
  results.reserve(all.size());
  for (std::size_t begin = 0; begin < all.size();) {
    // The first text is taken whatever its size, so begin moves on in each round. With texts of
    // 10, 10 and 1 MiB, the second joins because 10 is below 16, and the third waits for the next
    // run because 20 is not.
    std::size_t end = begin, bytes = 0;
    while (end < all.size() && end - begin < most && (end == begin || bytes < kBytesAtOnce)) bytes += all[end++].size();
    std::vector<Result> run;
    {
      py::gil_scoped_release released;
      run = self.identifier.IdentifyMany(all.subspan(begin, end - begin), threads, candidates);
    }
    // One result for each text is what keeps results[i] the answer to text i. Any other number
    // ends the call with bad_alloc, which pybind11 raises as MemoryError.
    if (run.size() != end - begin) throw std::bad_alloc();
    std::move(run.begin(), run.end(), std::back_inserter(results));
    // Needs the lock, so it comes after the block. A nonzero value means that a signal handler
    // raised, as Ctrl-C does with KeyboardInterrupt; the exception is already set, and the results
    // gathered so far are dropped.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    begin = end;
  }
  // Made at its full length with empty slots, so the loop below must fill every one before the
  // list goes to Python.
  py::list out(results.size());
  for (std::size_t i = 0; i < results.size(); ++i)
    out[i] = py::cast(PyResult{std::move(results[i])});
  return out;
}

// Shows what the open identifier reports, not the arguments it was made with, for example
// Identifier(method='ngram', folder='/data/langs', languages=3).
std::string Repr(const PyIdentifier& self) {
  return "Identifier(method=" + py::repr(MethodName(self.identifier.method())).cast<std::string>() +
         ", folder=" + py::repr(Text(self.identifier.folder())).cast<std::string>() +
         ", languages=" + std::to_string(self.identifier.languages().size()) + ")";
}

}  // namespace

}  // namespace mirovant::python

// Stands outside every namespace because the macro opens pybind11's own, and before the module
// body because a caster must be specialised before its first use. Placed after the bindings, it
// would leave the program ill-formed.
MIROVANT_PYTHON_MADE_ONLY(mirovant::python::PyIdentifier)

PYBIND11_MODULE(_mirovant, module) {
  using namespace mirovant::python;
  module.doc() = "The library libmirovant, as the package mirovant presents it.";

  // Static, so that the translator below can use it without capturing it: a translator is
  // registered as a plain function pointer. It is tied to the module by hand because the
  // translator also sets an attribute, which pybind11's ready-made registration does not do.
  static py::exception<LanguagesError> error(module, "Error", PyExc_RuntimeError);
  // Makes tracebacks show mirovant.Error, and lets pickle look the class up in the package rather
  // than in this inner module.
  error.attr("__module__") = "mirovant";
  error.attr("__doc__") =
      "A languages folder that cannot be used: none found, no list in it, a profile or\n"
      "an n-gram model that cannot be read, a language named in only or ignore that\n"
      "is not there. The message is the library's, and names the folder or file;\n"
      "failure names what failed ('no_languages', 'cannot_read', 'damaged',\n"
      "'unknown_language', 'no_language_left', 'bad_options', 'out_of_memory').";
  // Only LanguagesError is caught. Any other exception leaves the lambda again, and pybind11
  // offers it to the next translator, which is how value_error and bad_alloc still become their
  // usual Python errors.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const LanguagesError& e) {
      // A folder's name may not be UTF-8.
      py::object raised = py::reinterpret_borrow<py::object>(error.ptr())(Text(e.message));
      // The attribute belongs to this one instance, so the instance is built first and then set
      // with PyErr_SetObject; setting the type and a message alone would leave no place for it.
      raised.attr("failure") = FailureName(e.failure);
      PyErr_SetObject(error.ptr(), raised.ptr());
    }
  });

  // Makes the named tuple types that MakeAnswer and MakeLanguage call, so it must run before any
  // method bound below can be used.
  BindResults(module);
  BindRows(module);
  BindReliability(module);

  // The holder is pybind11's default, a unique_ptr, which matches what OpenFromPython and
  // Unpickled return: the object passes to Python without being copied.
  py::class_<PyIdentifier>(module, "Identifier",
                           "The languages read once, to identify texts with.\n\n"
                           "An Identifier does not change once made: any number of threads may\n"
                           "identify with one at once. It pickles as what it was made with (a\n"
                           "folder named made absolute), and reads the languages again where it is\n"
                           "unpickled.")
      .def(py::init(&OpenFromPython), py::arg("languages") = py::none(), py::arg("method") = "default",
           py::arg("only") = py::none(), py::arg("ignore") = py::none(), py::arg("profile_measures") = false,
           py::arg("raw") = false, py::arg("prior") = "default",
           "Reads the languages.\n\n"
           "languages -- the folder of mirovant.lst, the profiles and the n-gram model\n"
           "    (str or path-like); None: the folder $MIROVANT_LANGUAGES names, else the\n"
           "    installed languages\n"
           "method -- 'default' (n-grams where the folder has a model, else the\n"
           "    profiles), 'ngram' or 'profile'\n"
           "only -- the languages to score (names or codes, in any letter case: an\n"
           "    iterable of str, or one str separated by commas); None: all\n"
           "ignore -- the languages not to score, in the same form\n"
           "profile_measures -- with the n-gram method, also the profiles' three\n"
           "    measures (Result.average, n1, n2); the profiles are then read too\n"
           "raw -- take the texts' bytes as they are: no decoding of UTF-16 or UTF-32\n"
           "    (with a byte-order mark), no NFC; the profile method then answers for\n"
           "    any bytes exactly as the program mirovant does\n"
           "prior -- with the n-gram method, how likely each language is before its\n"
           "    text is read: 'population' (by how many people write it, from the\n"
           "    folder's prior.tsv), 'uniform' (every language the same) or 'default'\n"
           "    (population where the folder has prior.tsv, else uniform)\n\n"
           "Raises mirovant.Error when the languages cannot be used; warns\n"
           "(RuntimeWarning) of a listed profile that is missing or ends early.")
      .def("identify", &Identify, py::arg("text"), py::arg("candidates") = 3,
           "The language of one text, as a Result.\n\n"
           "text -- str (identified as its UTF-8 bytes) or bytes (as they are)\n"
           "candidates -- how many of the best languages Result.candidates holds\n\n"
           "A text without anything to identify gives a Result whose status says so;\n"
           "a str that UTF-8 cannot encode (a lone surrogate) raises ValueError,\n"
           "anything but str or bytes TypeError.")
      .def("identify_many", &IdentifyMany, py::arg("texts"), py::arg("threads") = 0, py::arg("candidates") = 3,
           "The languages of many texts, a list of Results in the order of texts.\n\n"
           "texts -- an iterable of str or bytes, as identify takes them\n"
           "threads -- how many threads identify them; 0: one per processor\n"
           "candidates -- as identify takes it\n\n"
           "The answers are the same for every number of threads.")
      .def("languages", [](const PyIdentifier& self) {
             // A new list on each call, so a caller who changes it does not change the Identifier.
             py::list out;
             for (const mirovant::Language& language : self.identifier.languages()) out.append(MakeLanguage(language));
             return out;
           },
           "The languages scored, in the order of the list, as Language tuples\n"
           "(name, code, file).")
      .def_property_readonly("method", [](const PyIdentifier& self) { return MethodName(self.identifier.method()); },
                             "The method that answers: 'ngram' or 'profile'.")
      .def_property_readonly("folder", [](const PyIdentifier& self) { return Text(self.identifier.folder()); },
                             "The folder the languages were read from.")
      .def_property_readonly("model_checksum", [](const PyIdentifier& self) { return self.identifier.model_checksum(); },
                             "The checksum the n-gram model read records of its body (0 by the\n"
                             "profiles): the same model gives the same, wherever its file is.")
      .def_property_readonly("warnings", [](const PyIdentifier& self) {
             // Built anew on each access from the messages Open kept, whatever the caller's
             // warning filters did with them at the time.
             py::list out;
             for (const std::string& warning : self.warnings) out.append(Text(warning));
             return out;
           },
           "What was noticed while reading the languages and gone on without, as\n"
           "messages (also given as RuntimeWarnings then).")
      .def("__repr__", &Repr)
      // Pickled as what it was made with, and read again where it is
      // unpickled: for multiprocessing and for a cluster's workers.
      .def(py::pickle(&PickledArguments, &Unpickled));

  module.attr("__version__") = mirovant::Version();
  using mirovant::Failure;
  // Computed by the same StatusNumber that Result.status calls, so that comparing a status with
  // these names holds if the numbering changes.
  module.attr("NO_TEXT") = mirovant::StatusNumber({Failure::kNoText, 0, {}});
  module.attr("NOT_OPEN") = mirovant::StatusNumber({Failure::kNotOpen, 0, {}});
  module.attr("OUT_OF_MEMORY") = mirovant::kOutOfMemoryCode;
}
