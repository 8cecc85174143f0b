// libFuzzer target for the report archive reader: arbitrary bytes as one page record and as an
// archive file read a page at a time. Every refusal is an r206::Error; a page record that is
// accepted writes back to the bytes it was read from, and a page read from an archive writes
// and reads again to the same page.
//
// Built with FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, the reader does not check the page
// records' checksums, so that the fuzzer reaches the records behind them.

#include "common/errors.h"
#include "reportengine/archive.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace r206;
using namespace r206::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Page page = decodePage(bytes);
        if (encodePage(page) != bytes)
            std::abort(); // the record must write back as it was read
    } catch (const Error&) {
    }

    QByteArray file = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    try {
        ArchiveReader reader(device, QStringLiteral("fuzz.raf"));
        while (const std::optional<Page> page = reader.next())
            if (decodePage(encodePage(*page)) != *page)
                std::abort();
    } catch (const Error&) {
    }
    return 0;
}
