// SQL functions the engine's own translations call besides Oracle's: the length check of a
// column assignment and the single row of a scalar subquery. Registered with the others from
// the function table.
#include "common/oraerrors.h"
#include "oradb/functions/function_table.h"

#include <sqlite3.h>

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
        if ((text[i] & 0xC0) != 0x80) ++length;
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
    if (!*slot) sqlite3_result_error_nomem(ctx);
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

} // namespace r206::oradb::fn
