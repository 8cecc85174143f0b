#pragma once
// Failures are exceptions that carry the message the user reads.

#include <stdexcept>
#include <string>

namespace r206 {

/// Base of every failure the system raises on purpose.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A statement the database rejected; the message holds the database's error text.
class DatabaseError : public Error {
public:
    using Error::Error;
};

/// A value that cannot be converted to the type asked for.
class ConversionError : public Error {
public:
    using Error::Error;
};

/// The silent abort: ends an action without any message.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace r206
