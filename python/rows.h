// The library's rows (AppendRow) and its reliability rules, bound into the
// module for mirovant.output and mirovant.reliability.
//
// Errors are Python exceptions: TypeError for an argument of another type.
#pragma once

#include <pybind11/pybind11.h>

namespace mirovant::python {

// Adds RowOptions, row, row_diagnostic, score_text, and the results that
// mirovant.corpus makes of a sample it cuts or cannot read.
void BindRows(pybind11::module_& module);

// Adds ProfileRule, NgramRule and the functions of the rules.
void BindReliability(pybind11::module_& module);

}  // namespace mirovant::python
