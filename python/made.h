// Arguments of the module's own classes that __init__ has made.
//
// Type.__new__(Type) gives an instance whose C++ object was never built;
// pybind11 would hand such an instance to a method as if it held one. The
// caster below turns it away with a TypeError instead. Each class opts in
// with MIROVANT_PYTHON_MADE_ONLY(Type) beside its definition, before any
// function that takes it is bound.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <typeinfo>

namespace PYBIND11_NAMESPACE {
namespace detail {

template <typename T>
struct made_only_caster : type_caster_base<T> {
  bool load(handle src, bool convert) {
    if (!type_caster_base<T>::load(src, convert)) return false;
    if (isinstance<T>(src)) {
      const type_info* type = get_type_info(typeid(T));
      value_and_holder held = reinterpret_cast<instance*>(src.ptr())->get_value_and_holder(type);
      if (!held.holder_constructed())
        throw type_error(std::string(Py_TYPE(src.ptr())->tp_name) +
                         " object was not initialised: __new__ was called without __init__");
    }
    return true;
  }
};

}  // namespace detail
}  // namespace PYBIND11_NAMESPACE

#define MIROVANT_PYTHON_MADE_ONLY(Type)                                                   \
  namespace PYBIND11_NAMESPACE {                                                          \
  namespace detail {                                                                      \
  template <>                                                                             \
  struct type_caster<Type> : made_only_caster<Type> {};                                   \
  }                                                                                       \
  }
