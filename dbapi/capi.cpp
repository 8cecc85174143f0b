// The C interface of the embedded database for hosts.

#include "dbapi/r206db.h"

#include "dbapi/embedded.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

void setError(char* error, std::size_t size, const std::string& text)
{
    if (!error || size == 0)
        return;
    // One byte is kept for the terminator, so a longer message is cut: "abcdef" in a buffer of 4
    // becomes "abc".
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
}

} // namespace

extern "C" void* r206db_open(const char* uri, char* error, size_t error_size)
{
    // Emptied first, so that after a success the buffer holds an empty string and not whatever the
    // caller left in it.
    setError(error, error_size, "");
    try {
        if (!uri)
            throw std::invalid_argument("no database given");
        // Ownership passes to the caller as a bare pointer, to be given back through r206db_close.
        return r206::dbapi::openUri(uri).release();
    } catch (const std::exception& e) {
        setError(error, error_size, e.what());
    } catch (...) {
        setError(error, error_size, "unknown error");
    }
    return nullptr;
}

extern "C" int r206db_execute(void* handle, const char* sql, char* error, size_t error_size)
{
    setError(error, error_size, "");
    try {
        if (!handle)
            throw std::invalid_argument("no connection");
        if (!sql)
            throw std::invalid_argument("no statement");
        static_cast<r206::db::Connection*>(handle)->execute(sql, {});
        return 0;
    } catch (const std::exception& e) {
        setError(error, error_size, e.what());
    } catch (...) {
        // Catches what does not derive from std::exception, as no C++ exception may cross into a C
        // caller.
        setError(error, error_size, "unknown error");
    }
    return 1;
}

extern "C" void r206db_close(void* handle)
{
    // A null handle is accepted, since deleting a null pointer does nothing.
    delete static_cast<r206::db::Connection*>(handle);
}
