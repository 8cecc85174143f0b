#include "contracts/runtime/xmltext.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace r206::ws::internal {

namespace {

std::string codePoint(char32_t c)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string digits;
    for (char32_t v = c; v || digits.size() < 4; v >>= 4)
        digits.insert(digits.begin(), hex[v & 15]);
    return "U+" + digits;
}

TextFault notAllowed(std::size_t offset, char32_t c)
{
    return TextFault{offset, codePoint(c) + " is not a character XML 1.0 allows"};
}

TextFault notUtf8(std::string_view text, std::size_t offset)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string bytes;
    for (std::size_t k = offset; k < text.size() && k < offset + 4; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (!bytes.empty())
            bytes += ' ';
        bytes += "0x";
        bytes += hex[b >> 4];
        bytes += hex[b & 15];
    }
    return TextFault{offset, "the bytes are not UTF-8 (" + bytes + ")"};
}

} // namespace

std::optional<TextFault> xmlTextFault(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight bytes at a time while they are printable ASCII (none at or above 0x80, none
        // below 0x20): most of a message. A word that may hold another byte goes byte by byte.
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (((w | ((w - 0x20 * ones) & ~w)) & highs) != 0)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = s[i];
        if (b < 0x80) {
            if (b < 0x20 && b != 0x9 && b != 0xA && b != 0xD)
                return notAllowed(i, b);
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, c = b & 0x07, least = 0x10000;
        } else {
            return notUtf8(text, i); // a continuation byte, an overlong lead or beyond U+10FFFF
        }
        if (n - i < len)
            return notUtf8(text, i);
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return notUtf8(text, i);
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return notUtf8(text, i); // overlong, beyond Unicode, or a surrogate
        if (!isXmlChar(c))
            return notAllowed(i, c);
        i += len;
    }
    return std::nullopt;
}

std::optional<TextFault> referenceFault(std::string_view raw)
{
    for (std::size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i + 1)) {
        const std::size_t end = raw.find(';', i + 1);
        const std::string_view ref = raw.substr(
            i, end == std::string_view::npos ? 12 : std::min<std::size_t>(end - i + 1, 16));
        const auto bad = [&] {
            return TextFault{i, "'" + std::string(ref)
                                    + "' is neither one of &lt; &gt; &amp; &apos; &quot; nor a character "
                                      "reference (a message declares no entities)"};
        };
        if (end == std::string_view::npos)
            return bad();
        const std::string_view name = raw.substr(i + 1, end - i - 1);
        if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot")
            continue;
        if (name.size() < 2 || name[0] != '#')
            return bad();
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return bad();
        char32_t c = 0;
        for (char d : digits) {
            unsigned v = 0;
            if (d >= '0' && d <= '9')
                v = static_cast<unsigned>(d - '0');
            else if (hex && d >= 'a' && d <= 'f')
                v = static_cast<unsigned>(d - 'a' + 10);
            else if (hex && d >= 'A' && d <= 'F')
                v = static_cast<unsigned>(d - 'A' + 10);
            else
                return bad();
            c = c * (hex ? 16 : 10) + v;
            if (c > 0x10FFFF)
                break; // beyond Unicode whatever follows
        }
        if (c > 0x10FFFF)
            return TextFault{i, "'" + std::string(ref) + "' refers beyond U+10FFFF, the last character"};
        if (!isXmlChar(c))
            return TextFault{i,
                             "'" + std::string(ref) + "' refers to " + codePoint(c) + ", which XML 1.0 does not allow"};
    }
    return std::nullopt;
}

std::optional<TextFault> documentFault(std::string_view xml)
{
    if (auto fault = xmlTextFault(xml))
        return fault;
    return documentReferenceFault(xml);
}

std::optional<TextFault> documentReferenceFault(std::string_view xml)
{
    // Where every '&' of the document begins a good reference, so does every one in its texts
    // and attribute values; otherwise, the faulty one may lie in a CDATA section or a comment.
    if (!referenceFault(xml))
        return std::nullopt;
    // pugixml leaves a reference it does not know as it stands, which after replacement no
    // longer differs from an escaped '&'. The document is parsed a second time with nothing
    // replaced (text and attribute values as they stand; CDATA, comments and processing
    // instructions left out) and each text and attribute value checked.
    pugi::xml_document raw;
    if (!raw.load_buffer(xml.data(), xml.size(), pugi::parse_minimal, pugi::encoding_utf8))
        return TextFault{0, "the document is not well-formed"};
    struct Walker : pugi::xml_tree_walker {
        std::optional<TextFault> fault;
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_pcdata) {
                if (auto f = referenceFault(node.value())) {
                    f->offset += static_cast<std::size_t>(node.offset_debug());
                    fault = std::move(f);
                }
            } else if (node.type() == pugi::node_element) {
                for (const pugi::xml_attribute a : node.attributes())
                    if (auto f = referenceFault(a.value())) {
                        f->offset = static_cast<std::size_t>(node.offset_debug());
                        fault = std::move(f);
                        break;
                    }
            }
            return !fault;
        }
    } walker;
    raw.traverse(walker);
    return walker.fault;
}

} // namespace r206::ws::internal
