// SQL functions the engine's own translations call besides Oracle's: the length check of a
// column assignment, the single row of a scalar subquery, the sort key of a grouping and the
// search value a DECODE matches. Registered with the others from the function table.
#include "common/oraerrors.h"
#include "oradb/functions/function_table.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace r206::oradb::fn {

// ora_check_length(text, maxLength, column): the text to store in a VARCHAR2(n) or CHAR(n)
// column; NULL for NULL or ''; ORA-12899 when it has more than n characters (the host
// database uses a single-byte character set, so Oracle's byte lengths are character counts).
void checkLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!text || bytes == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const sqlite3_int64 max = sqlite3_value_int64(argv[1]);
    sqlite3_int64 length = 0;
    for (int i = 0; i < bytes; ++i)
        if ((text[i] & 0xC0) != 0x80)
            ++length;
    if (length > max) {
        const auto* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        const std::string msg = ora::text(12899, {column ? column : "?", std::to_string(length), std::to_string(max)});
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(text), bytes, SQLITE_TRANSIENT);
}

// ora_single_row(value): the one value of a scalar subquery; ORA-01427 at its second row,
// NULL when it has none.
void singleRowStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto** slot = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(sqlite3_value*)));
    if (!slot) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (*slot) {
        sqlite3_result_error(ctx, ora::text(1427).c_str(), -1);
        return;
    }
    *slot = sqlite3_value_dup(argv[0]);
    if (!*slot)
        sqlite3_result_error_nomem(ctx);
}

void singleRowFinal(sqlite3_context* ctx)
{
    auto** slot = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, *slot);
    sqlite3_value_free(*slot);
    *slot = nullptr;
}

namespace {

// The order-preserving encodings of one value. Each is prefix-free (no encoding begins
// another), so a key of several encodings compares term by term, and a term inverted byte by
// byte compares in reverse. Texts are read as their bytes in the database's encoding, which
// is what the BINARY collation compares (and what needs no terminating copy of a function's
// result, as the text form would).
enum Tag : unsigned char { NullLow = 0x01, NumberTag = 0x10, TextTag = 0x20, BlobTag = 0x30, NullHigh = 0xFE };

void appendNumber(std::string& key, sqlite3_value* v)
{
    double d = sqlite3_value_double(v);
    // Whole numbers beyond 2^53 share their double with their neighbours: the difference to
    // the double keeps them apart (|difference| <= 1024 below 2^63).
    std::int64_t difference = 0;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const std::int64_t i = sqlite3_value_int64(v);
        d = static_cast<double>(i);
        difference = d >= 9223372036854775808.0 ? (i - INT64_MAX) - 1 : i - static_cast<std::int64_t>(d);
    }
    if (d == 0)
        d = 0; // -0 and 0 are the same number
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
    char bytes[11];
    bytes[0] = static_cast<char>(NumberTag);
    for (int i = 0; i < 8; ++i)
        bytes[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    const auto offset = static_cast<std::uint16_t>(difference + 0x8000);
    bytes[9] = static_cast<char>(offset >> 8);
    bytes[10] = static_cast<char>(offset & 0xFF);
    key.append(bytes, sizeof bytes);
}

// Bytes in their binary order, a zero byte written 00 FF and the end 00 00.
void appendBytes(std::string& key, Tag tag, const unsigned char* p, int n)
{
    key.push_back(static_cast<char>(tag));
    const auto* end = p + n;
    while (p < end) {
        const auto* zero = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
        if (!zero) {
            key.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
            break;
        }
        key.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(zero - p));
        key.append("\0\xFF", 2);
        p = zero + 1;
    }
    key.append("\0\0", 2);
}

// The storage classes equal under IS for values without affinity: NULL with NULL, numbers by
// value, texts and blobs byte for byte (a text's bytes read as a blob, as above).
bool same(sqlite3_value* a, sqlite3_value* b)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        if (ta == SQLITE_FLOAT && tb == SQLITE_FLOAT)
            return sqlite3_value_double(a) == sqlite3_value_double(b);
        sqlite3_value* i = ta == SQLITE_INTEGER ? a : b;
        const double r = sqlite3_value_double(ta == SQLITE_INTEGER ? b : a);
        // Equal only when the double is that whole number exactly.
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)
            || r != static_cast<double>(static_cast<std::int64_t>(r)))
            return false;
        return static_cast<std::int64_t>(r) == sqlite3_value_int64(i);
    }
    if (ta != tb)
        return false;
    if (ta == SQLITE_NULL)
        return true;
    const void* pa = sqlite3_value_blob(a);
    const void* pb = sqlite3_value_blob(b);
    const int n = sqlite3_value_bytes(a);
    return n == sqlite3_value_bytes(b) && (n == 0 || std::memcmp(pa, pb, static_cast<std::size_t>(n)) == 0);
}

} // namespace

// ora_sort_key(directions, v1, v2, ...): one blob whose byte order is the order of the values
// term by term, as ORDER BY v1, v2, ... sorts them with BINARY texts: NULL, numbers by value,
// texts, blobs. directions holds a letter per value: 'A' ascending with NULL as the highest
// value, 'a' ascending with NULL the lowest, 'D' and 'd' the same descending. Equal keys are
// equal values term by term (1 and 1.0 are equal, as in GROUP BY).
void sortKey(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* directions = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!directions || sqlite3_value_bytes(argv[0]) != argc - 1) {
        sqlite3_result_error(ctx, ora::text(600, {"ora_sort_key", "one direction per value"}).c_str(), -1);
        return;
    }
    std::string key;
    key.reserve(static_cast<std::size_t>(argc) * 16);
    for (int i = 1; i < argc; ++i) {
        const char direction = directions[i - 1];
        const bool nullHigh = direction == 'A' || direction == 'D';
        const std::size_t begin = key.size();
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            key.push_back(static_cast<char>(nullHigh ? NullHigh : NullLow));
            break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            appendNumber(key, v);
            break;
        default: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
            appendBytes(key, sqlite3_value_type(v) == SQLITE_TEXT ? TextTag : BlobTag, p, sqlite3_value_bytes(v));
            break;
        }
        }
        if (direction == 'D' || direction == 'd')
            for (std::size_t k = begin; k < key.size(); ++k)
                key[k] = static_cast<char>(~key[k]);
    }
    sqlite3_result_blob(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// ora_decode_match(subject, s1, s2, ...): the position (1, 2, ...) of the first search value
// that is the subject under IS (NULL matches NULL), 0 when none is.
void decodeMatch(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (same(argv[0], argv[i])) {
            sqlite3_result_int(ctx, i);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

} // namespace r206::oradb::fn
