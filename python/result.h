// The library's answers as Python objects: Answer and Language, named
// tuples, and Result, a class of read-only properties.
//
// Errors: none; a text not identified is a Result that says why.
#pragma once

#include <pybind11/pybind11.h>

#include "mirovant/mirovant.h"
#include "python/made.h"

namespace mirovant::python {

// What a Result holds: the library's answer, unchanged.
struct PyResult {
  Result result;
};

}  // namespace mirovant::python

MIROVANT_PYTHON_MADE_ONLY(mirovant::python::PyResult)

namespace mirovant::python {

// Adds Answer, Language and Result to the module.
void BindResults(pybind11::module_& module);

// The method's name as the Python interface gives it: "ngram" or "profile",
// else None.
pybind11::object MethodName(Method method);

// The name of a failure as the Python interface gives it ("no_text"), or
// None for none.
pybind11::object FailureName(Failure failure);

// A Language named tuple. BindResults must have run.
pybind11::object MakeLanguage(const Language& language);

// A str from the library's bytes: UTF-8, with any byte that is not part of
// a UTF-8 character kept as a lone surrogate (Python's "surrogateescape"),
// so that a languages folder with names in another encoding still reads,
// and encoding the str the same way gives the bytes back.
pybind11::str Text(const std::string& bytes);

}  // namespace mirovant::python
