/*
 * Turns the library's results into Python objects: the class Result, the named tuples Answer and
 * Language, and the words for methods and failures. BindResults runs at import and stores the two
 * tuple types in process-wide pointers, which MakeAnswer and MakeLanguage then call, so it has to
 * come first. A Result keeps the C++ value and converts a member when its property is read, with
 * strings going out through Text. Pickling takes another path: ResultState writes strings as raw
 * bytes by position, and ResultOf reads the same positions back.
 */
#include "python/result.h"

#include <string>
#include <utility>

namespace py = pybind11;

namespace mirovant::python {

namespace {

// The named tuple types, made once at import and kept for the life of the
// process (they are never freed, so no destructor runs after Python ends).
PyObject* answer_type = nullptr;
// Null until BindResults has run. It owns one reference; MakeLanguage borrows the type for each
// call and leaves that reference in place.
PyObject* language_type = nullptr;

// Makes a named tuple type, publishes it in the module and returns a reference that the caller
// owns.
PyObject* NamedTuple(py::module_& module, const char* name, py::tuple fields, const char* doc) {
  // The module argument sets the type's __module__, so pickle looks for the type in the package
  // mirovant under this name; namedtuple would otherwise derive the module from the calling frame.
  py::object type = py::module_::import("collections")
                        .attr("namedtuple")(name, fields, py::arg("module") = "mirovant");
  type.attr("__doc__") = doc;
  module.attr(name) = type;
  // release gives the pointer up without dropping its reference. The module's attribute holds
  // another, so the type stays valid here even if that attribute is deleted.
  return type.release().ptr();
}

// The arguments follow the field order given in BindResults: language, code, score, tag.
// AnswerState uses another order, with the tag before the score, so the two must not be mixed.
py::object MakeAnswer(const Answer& answer) {
  return py::reinterpret_borrow<py::object>(answer_type)(Text(answer.language), Text(answer.code), answer.score,
                                                                 Text(answer.tag));
}

// None when the profiles' measures were not computed, so that an unfilled Answer does not pass for
// a real one.
py::object Measure(const PyResult& self, const Answer& answer) {
  return self.result.has_measures ? MakeAnswer(answer) : py::none();
}

std::string Repr(const PyResult& self) {
  const Result& r = self.result;
  auto quoted = [](const std::string& text) { return py::repr(Text(text)).cast<std::string>(); };
  // A failed Result shows only its status and message, since it has no answer to show.
  if (!r.ok())
    return "Result(status=" + std::to_string(StatusNumber(r.error)) + ", error=" + quoted(r.error.message) + ")";
  // The score goes through Python's float repr, which gives the shortest digits that read back as
  // the same number: 0.1 stays 0.1, where std::to_string would write 0.100000.
  std::string text = "Result(language=" + quoted(r.best.language) + ", code=" + quoted(r.best.code) +
                     ", score=" + py::repr(py::float_(r.best.score)).cast<std::string>() +
                     ", reliable=" + (r.reliable ? "True" : "False") +
                     ", method=" + py::repr(MethodName(r.method)).cast<std::string>();
  if (r.truncated) text += ", truncated=True, used_bytes=" + std::to_string(r.used_bytes);
  return text + ")";
}

// A Result's pickle: every member, strings as their bytes.
py::bytes Bytes(const std::string& text) { return py::bytes(text.data(), text.size()); }

// Four positions: language, code, tag, score. AnswerOf relies on this order.
py::tuple AnswerState(const Answer& a) { return py::make_tuple(Bytes(a.language), Bytes(a.code), Bytes(a.tag), a.score); }

// The inverse of AnswerState. Borrowing the handle as a tuple checks nothing by itself, so
// isinstance is tested first, and the size is asked for only when the object is a tuple.
Answer AnswerOf(py::handle state) {
  py::tuple t = py::reinterpret_borrow<py::tuple>(state);
  if (!py::isinstance<py::tuple>(state) || t.size() != 4) throw py::value_error("not the pickle of a Result");
  // Fills the members of Answer in the order they are declared. The three strings share a type, so
  // the compiler would not notice two of them swapped.
  return {t[0].cast<std::string>(), t[1].cast<std::string>(), t[2].cast<std::string>(), t[3].cast<double>()};
}

// Writes 14 values whose positions, 0 to 13, are the format that ResultOf reads. A member added to
// Result must be added in both places, and to the size check there, or it is lost in pickling.
py::tuple ResultState(const PyResult& self) {
  const Result& r = self.result;
  py::list candidates;
  for (const Answer& answer : r.candidates) candidates.append(AnswerState(answer));
  // The enums travel as their numbers, so renumbering Failure or Method would change what existing
  // pickles mean.
  return py::make_tuple(static_cast<int>(r.error.failure), r.error.legacy_code, Bytes(r.error.message),
                        static_cast<int>(r.method), AnswerState(r.best), r.reliable, candidates, r.used_bytes,
                        r.truncated, r.has_measures, AnswerState(r.average), AnswerState(r.n1), AnswerState(r.n2),
                        r.measures_truncated);
}

// Refuses a number that is below 0 or above last, so that the cast yields no value beyond the
// enum's end. last must be the enumerator with the highest value; one added after it would be
// refused until the calls in ResultOf name it.
template <typename Enum>
Enum EnumOf(py::handle state, Enum last) {
  int value = state.cast<int>();
  if (value < 0 || value > static_cast<int>(last)) throw py::value_error("not the pickle of a Result");
  return static_cast<Enum>(value);
}

// Rebuilds a Result from the tuple of ResultState. It works on a local value, so if a position
// holds the wrong type or range, the exception leaves no half-filled Result behind.
PyResult ResultOf(const py::tuple& t) {
  if (t.size() != 14) throw py::value_error("not the pickle of a Result");
  PyResult out;
  Result& r = out.result;
  r.error.failure = EnumOf(t[0], Failure::kOutOfMemory);
  r.error.legacy_code = t[1].cast<int>();
  r.error.message = t[2].cast<std::string>();
  r.method = EnumOf(t[3], Method::kProfile);
  r.best = AnswerOf(t[4]);
  r.reliable = t[5].cast<bool>();
  // The order of the list is kept, best first. The cast demands a real list, and AnswerOf checks
  // each item in turn.
  for (py::handle answer : t[6].cast<py::list>()) r.candidates.push_back(AnswerOf(answer));
  r.used_bytes = t[7].cast<std::size_t>();
  r.truncated = t[8].cast<bool>();
  // Restored along with the three answers below it, because Measure looks at this flag: without it
  // a loaded Result would give None for average, n1 and n2.
  r.has_measures = t[9].cast<bool>();
  r.average = AnswerOf(t[10]);
  r.n1 = AnswerOf(t[11]);
  r.n2 = AnswerOf(t[12]);
  r.measures_truncated = t[13].cast<bool>();
  return out;
}

}  // namespace

// Decodes bytes that may not be UTF-8, such as a folder's name, without failing on them: with
// surrogateescape the invalid byte 0xFF becomes the lone surrogate U+DCFF, which the same handler
// turns back into 0xFF when encoding.
py::str Text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  // Null means that Python has already set an exception, for instance for lack of memory; it is
  // passed on as it is.
  if (text == nullptr) throw py::error_already_set();
  // The decoder returned a new reference, so it is taken over; borrowing it would leak one string
  // per call.
  return py::reinterpret_steal<py::str>(text);
}

// kDefault is a request rather than a method that answered, so it gives None. With no default
// label in the switch, a compiler can warn when an enumerator has no case.
py::object MethodName(Method method) {
  switch (method) {
    case Method::kNgram: return py::str("ngram");
    case Method::kProfile: return py::str("profile");
    case Method::kDefault: break;
  }
  return py::none();
}

// Gives the words for both Result.failure and the failure attribute of mirovant.Error. Callers
// compare against these strings, so changing one breaks their code.
py::object FailureName(Failure failure) {
  switch (failure) {
    case Failure::kNone: return py::none();
    case Failure::kNoLanguages: return py::str("no_languages");
    case Failure::kCannotRead: return py::str("cannot_read");
    case Failure::kDamaged: return py::str("damaged");
    case Failure::kUnknownLanguage: return py::str("unknown_language");
    case Failure::kNoLanguageLeft: return py::str("no_language_left");
    case Failure::kBadOptions: return py::str("bad_options");
    case Failure::kNotOpen: return py::str("not_open");
    case Failure::kNoText: return py::str("no_text");
    case Failure::kRunTimeError: return py::str("run_time_error");
    case Failure::kOutOfMemory: return py::str("out_of_memory");
  }
  // Reached only by a value that is none of the enumerators above.
  return py::none();
}

// The values follow the field order given in BindResults: name, code, file, tag. All four are
// strings, so a swap would go unnoticed by the compiler.
py::object MakeLanguage(const Language& language) {
  return py::reinterpret_borrow<py::object>(language_type)(Text(language.name), Text(language.code),
                                                           Text(language.file), Text(language.tag));
}

// Meant to run once, at import: a second run would replace both type pointers and leak the
// references they held.
void BindResults(py::module_& module) {
  answer_type = NamedTuple(module, "Answer", py::make_tuple("language", "code", "score", "tag"),
                           "A language and its score: (language, code, score, tag).\n\n"
                           "language -- its name, as the languages folder gives it ('French')\n"
                           "code -- its ISO 639-3 code, with the script where a language has two "
                           "('srp-Latn'); 'und' without one\n"
                           "score -- by n-grams its share of the likelihood (0 to 1); by the profiles "
                           "the mean of two correlations (-1 to 1)\n"
                           "tag -- its shortest BCP 47 tag ('fr', 'sr-Latn'); 'und' without one");
  language_type = NamedTuple(module, "Language", py::make_tuple("name", "code", "file", "tag"),
                             "A language scored: (name, code, file, tag).\n\n"
                             "code -- ISO 639-3, with the script where a language has two; 'und' without one\n"
                             "file -- its profile, or the n-gram model for the n-gram method alone\n"
                             "tag -- its shortest BCP 47 tag");

  // No constructor is bound, so calling Result() from Python raises TypeError. The properties have
  // no setters, which keeps a Result as the library gave it.
  py::class_<PyResult>(module, "Result",
                       "The language of one text, as Identifier.identify gives it.\n\n"
                       "A text that is not identified has a status other than 0, a message in\n"
                       "error, and language and code 'und'.")
      .def_property_readonly("language", [](const PyResult& self) { return Text(self.result.best.language); },
                             "The answer's name ('French'); 'und' when the text is not identified.")
      .def_property_readonly("code", [](const PyResult& self) { return Text(self.result.best.code); },
                             "The answer's ISO 639-3 code ('fra'); 'und' without one.")
      .def_property_readonly("tag", [](const PyResult& self) { return Text(self.result.best.tag); },
                             "The answer's shortest BCP 47 tag ('fr', 'sr-Latn'); 'und' without one.")
      .def_property_readonly("score", [](const PyResult& self) { return self.result.best.score; },
                             "The answer's score: by n-grams its share of the likelihood (0 to 1), by\n"
                             "the profiles the mean of two correlations (-1 to 1).")
      .def_property_readonly("reliable", [](const PyResult& self) { return self.result.reliable; },
                             "Whether the answer can be trusted (see the manual page of mirovant-id).")
      .def_property_readonly("candidates",
                             [](const PyResult& self) {
                               // Each access builds a new list of new tuples, so changing the list
                               // leaves the Result as it was. A loop that needs it often should
                               // keep it in a variable.
                               py::list out;
                               for (const Answer& answer : self.result.candidates) out.append(MakeAnswer(answer));
                               return out;
                             },
                             "The best languages, best first, as Answer tuples (language, code, score,\n"
                             "tag); as many as asked for, and no more than there are languages.")
      .def_property_readonly("method", [](const PyResult& self) { return MethodName(self.result.method); },
                             "The method that answered, 'ngram' or 'profile'; None when none did.")
      .def_property_readonly("used_bytes", [](const PyResult& self) { return self.result.used_bytes; },
                             "The number of bytes of the text the answer is made from.")
      .def_property_readonly("truncated", [](const PyResult& self) { return self.result.truncated; },
                             "True when the text is longer than used_bytes: the answer is that of its\n"
                             "beginning.")
      .def_property_readonly("status", [](const PyResult& self) { return StatusNumber(self.result.error); },
                             "0 when the text was identified; else NO_TEXT (nothing to identify),\n"
                             "NOT_OPEN, or 200 and up for a comparison that failed (OUT_OF_MEMORY).")
      .def_property_readonly("error", [](const PyResult& self) { return Text(self.result.error.message); },
                             "Why the text was not identified; '' when it was.")
      .def_property_readonly("failure", [](const PyResult& self) { return FailureName(self.result.error.failure); },
                             "What failed: None when the text was identified, else 'no_text',\n"
                             "'not_open', 'run_time_error' or 'out_of_memory'.")
      .def_property_readonly("legacy_code", [](const PyResult& self) { return self.result.error.legacy_code; },
                             "The run-time error number mirovant gives the failure, where it has one\n"
                             "(200 and up); else 0.")
      .def_property_readonly("identified", [](const PyResult& self) { return self.result.ok(); },
                             "True when the text was identified (status 0).")
      .def_property_readonly("average", [](const PyResult& self) { return Measure(self, self.result.average); },
                             "With the profiles' measures: the language of the best mean of the two\n"
                             "correlations, as an Answer; None without them.")
      .def_property_readonly("n1", [](const PyResult& self) { return Measure(self, self.result.n1); },
                             "With the profiles' measures: the language of the best correlation of\n"
                             "byte codes (n = 1), as an Answer; None without them.")
      .def_property_readonly("n2", [](const PyResult& self) { return Measure(self, self.result.n2); },
                             "With the profiles' measures: the language of the best correlation of\n"
                             "pairs of byte codes (n = 2), as an Answer; None without them.")
      .def_property_readonly("measures_truncated",
                             [](const PyResult& self) { return self.result.measures_truncated; },
                             "True when the profiles' counts filled before the end of the text.")
      .def("__repr__", &Repr)
      .def(py::pickle(&ResultState, &ResultOf));
}

}  // namespace mirovant::python
