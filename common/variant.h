#pragma once
// The variant value the whole system passes around: null, or a typed integer, floating
// point number, text or date-time. Conversions follow the window framework's rules.

#include "datetime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace r206 {

class Variant {
public:
    enum class Type { Null, Integer, Double, Text, DateTime };

    Variant() = default;
    Variant(std::int64_t v) : value_(v) {}
    Variant(int v) : value_(static_cast<std::int64_t>(v)) {}
    Variant(double v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(r206::DateTime v) : value_(v) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }

    /// Text form: numbers as the locale writes them (no thousands separators), date-times
    /// in the short date format with the time when it is not midnight; null gives "".
    std::string toString() const;
    /// Numbers as they are, date-times as day counts, text parsed with the locale's
    /// decimal separator (throws ConversionError when it is not a number); null gives 0.
    double toDouble() const;
    /// As toDouble, rounded half away from zero; throws ConversionError out of range.
    std::int64_t toInt() const;
    /// Date-times as they are, numbers as day counts, text parsed in the short date format
    /// (throws ConversionError); null gives day 0.
    r206::DateTime toDateTime() const;

    /// Makes the value this text, reusing the text it holds already (its memory), as a
    /// row buffer read again and again does.
    void setText(std::string_view text)
    {
        if (auto* held = std::get_if<std::string>(&value_))
            held->assign(text.data(), text.size());
        else
            value_.emplace<std::string>(text);
    }

    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const double* real() const { return std::get_if<double>(&value_); }
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const r206::DateTime* dateTime() const { return std::get_if<r206::DateTime>(&value_); }

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, r206::DateTime> value_;
};

} // namespace r206
