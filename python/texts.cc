/*
 * Turns Python texts into byte views: TextBytes borrows the bytes of one object, and TextBatch
 * passes each item of an iterable through it, gathers the bytes in one buffer and cuts the views
 * last. Both call the Python API, so the caller must hold the GIL.
 */
#include "python/texts.h"

#include <string>

namespace py = pybind11;

namespace mirovant::python {

std::string_view TextBytes(py::handle text, const char* what) {
  PyObject* object = text.ptr();
  if (PyBytes_Check(object)) return {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
  if (PyUnicode_Check(object)) {
    // The UTF-8 form is kept in the str object once made, for as long as the
    // object lives.
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(object, &size);
    if (bytes == nullptr) {
      // Takes over the pending Python error, which raise_from then attaches as the cause of the
      // ValueError.
      py::error_already_set failure;
      std::string message = std::string(what) + " cannot be encoded as UTF-8 (" +
                            py::str(failure.value()).cast<std::string>() +
                            "); pass bytes to identify text that is not Unicode";
      py::raise_from(failure, PyExc_ValueError, message.c_str());
      throw py::error_already_set();
    }
    return {bytes, static_cast<std::size_t>(size)};
  }
  throw py::type_error(std::string(what) + " must be str or bytes, not " + Py_TYPE(object)->tp_name);
}

TextBatch::TextBatch(py::handle texts) {
  // Both types are themselves iterable and would otherwise be split into characters or integers.
  if (PyUnicode_Check(texts.ptr()) || PyBytes_Check(texts.ptr()))
    throw py::type_error("texts must be an iterable of texts, not a single " +
                         std::string(Py_TYPE(texts.ptr())->tp_name));
  if (!py::isinstance<py::iterable>(texts))
    throw py::type_error(std::string("texts must be an iterable of str or bytes, not ") + Py_TYPE(texts.ptr())->tp_name);
  // Offsets rather than views, since a growing bytes_ may move its storage.
  std::vector<std::size_t> ends;
  // The hint only sizes the reservation; a negative one means a Python exception is pending.
  if (Py_ssize_t hint = PyObject_LengthHint(texts.ptr(), 0); hint > 0) ends.reserve(static_cast<std::size_t>(hint));
  else if (hint < 0) throw py::error_already_set();
  std::size_t index = 0;
  for (py::handle text : texts) {
    std::string what = "texts[" + std::to_string(index++) + "]";
    bytes_.append(TextBytes(text, what.c_str()));
    ends.push_back(bytes_.size());
  }
  views_.reserve(ends.size());
  // Texts "ab", "" and "c" give ends 2, 2, 3, hence views of lengths 2, 0, 1.
  std::size_t start = 0;
  for (std::size_t end : ends) {
    views_.emplace_back(bytes_.data() + start, end - start);
    start = end;
  }
}

}  // namespace mirovant::python
