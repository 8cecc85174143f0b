#pragma once
// What XML 1.0 allows in a document's text, checked on the bytes: UTF-8 that decodes to
// characters of the Char production (tab, line feed, carriage return, U+0020–U+D7FF,
// U+E000–U+FFFD, U+10000–U+10FFFF), and references that are the five predefined entities
// or character references to such a character. The writers refuse a value that breaks
// these rules, the readers a message. Internal to the runtime.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace r206::ws::internal {

/// Whether `c` is a character of XML 1.0's Char production.
constexpr bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

/// The first fault of a text and the byte where it starts.
struct TextFault {
    std::size_t offset = 0;
    std::string what; ///< "U+0001 is not a character XML 1.0 allows", "the bytes are not UTF-8"
};

/// The first place where `text` is not UTF-8 made of XML 1.0 characters, if any.
std::optional<TextFault> xmlTextFault(std::string_view text);

/// The first reference in `raw` (text or an attribute value as it stands in a document, its
/// references not yet replaced) that is not one of &lt; &gt; &amp; &apos; &quot; or a
/// character reference to an XML 1.0 character, if any.
std::optional<TextFault> referenceFault(std::string_view raw);

/// The first reference of a document that is neither a predefined entity nor a character
/// reference to an XML 1.0 character, in its text or attribute values (CDATA sections,
/// comments and processing instructions hold no references). `xml` has been parsed by pugixml
/// already (which keeps such references as text). The offset is that of the reference in a
/// text, of its element in an attribute.
std::optional<TextFault> documentReferenceFault(std::string_view xml);

/// xmlTextFault, then documentReferenceFault.
std::optional<TextFault> documentFault(std::string_view xml);

} // namespace r206::ws::internal
