#pragma once
// Failures are exceptions that carry the message the user reads.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace r206 {

/// Base of every failure the system raises on purpose.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A statement the database rejected; the message holds the database's error text and code()
/// its Oracle error number (942 for "ORA-00942: …"), so that callers tell errors apart by
/// number. common/oraerrors.h builds them from the catalogue of messages.
class DatabaseError : public Error {
public:
    DatabaseError(int code, const std::string& message) : Error(message), code_(code) {}
    /// A message as a database wrote it: code() is the number of its leading "ORA-nnnnn", 0
    /// when it has none.
    explicit DatabaseError(const std::string& message) : Error(message), code_(leadingCode(message)) {}
    explicit DatabaseError(const char* message) : DatabaseError(std::string(message)) {}

    int code() const noexcept { return code_; }

    /// The number of a leading "ORA-nnnnn" (five digits), 0 when the text does not start so.
    static int leadingCode(const std::string& text) noexcept
    {
        if (text.size() < 9 || text.compare(0, 4, "ORA-") != 0)
            return 0;
        int code = 0;
        for (std::size_t i = 4; i < 9; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return 0;
            code = code * 10 + (text[i] - '0');
        }
        return code;
    }

private:
    int code_ = 0;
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
