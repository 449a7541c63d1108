#pragma once

#include <exception>
#include <stdexcept>

namespace qlm {

// The kinds of failure the program reports by name in its error log. Code
// that detects one of these conditions throws the matching type; standard
// library exceptions are mapped to the nearest kind.
struct NilObjectException : std::runtime_error {
    NilObjectException() : std::runtime_error("Nil Object Exception") {}
};
struct OutOfBoundsException : std::out_of_range {
    OutOfBoundsException() : std::out_of_range("Out of Bounds Exception") {}
};
struct TypeMismatchException : std::runtime_error {
    TypeMismatchException() : std::runtime_error("Type Mismatch Exception") {}
};
struct IllegalCastException : std::runtime_error {
    IllegalCastException() : std::runtime_error("Illegal cast Exception") {}
};
struct StackOverflowException : std::runtime_error {
    StackOverflowException() : std::runtime_error("Stack overflow Exception") {}
};

// The error-log text of an exception, or an empty string for kinds that are
// not logged.
const char *exceptionLogText(std::exception_ptr e);

} // namespace qlm
