#pragma once
// The rows a report prints. The engine walks a data source in its own order and moves its
// current row: first(), then next() until eof(). It never opens or closes the source —
// the caller opens the underlying query before printing — so an event handler that reads
// the query during printing sees the row being printed.
//
// Field names are matched by the engine without regard to case; the source only lists
// its fields and hands out the current row's values.

#include "common/variant.h"

#include <string>

namespace r206::report {

class DataSource {
public:
    virtual ~DataSource() = default;

    /// False when the underlying query is not open; printing then fails with a message.
    virtual bool isOpen() const = 0;
    /// Moves to the first row (eof() when there is none).
    virtual void first() = 0;
    /// Moves to the following row (eof() after the last).
    virtual void next() = 0;
    virtual bool eof() const = 0;
    /// Moves back one row (from eof: to the last row) when the source can; false, and the
    /// row unchanged, when it cannot. The engine steps back while a group's footer prints
    /// and forward again after it.
    virtual bool prior() { return false; }

    virtual int fieldCount() const = 0;
    virtual std::string fieldName(int index) const = 0;
    /// The current row's value of a field (index as in fieldName), valid until the source
    /// moves.
    virtual const r206::Variant& value(int index) const = 0;
};

} // namespace r206::report
