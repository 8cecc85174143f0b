// libFuzzer target for the SOAP reader: arbitrary bytes as a contract document and as an
// operation's response. Every refusal is a SoapError; whatever is accepted writes back to a
// document that reads and writes again to the same bytes.

#include "testunit.h"

#include "contracts/runtime/soap.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

bool setUp()
{
    ws::UnitScope unit("TestUnit");
    register_TestUnit();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    ws::ReadLimits limits;
    limits.maxBytes = 1 << 20;
    try {
        const auto tree = ws::ReadObject(ws::typeInfoOf<Frota>(), xml, limits);
        const std::string first = ws::WriteObject(*tree, ws::typeInfoOf<Frota>(), "Frota", kNs);
        const auto again = ws::ReadObject(ws::typeInfoOf<Frota>(), first);
        if (ws::WriteObject(*again, ws::typeInfoOf<Frota>(), "Frota", kNs) != first)
            std::abort();  // the round trip must be stable
    } catch (const ws::SoapError&) {
    }
    try {
        const ws::ReadResult r = ws::ReadResponse(IFrota_info, "CadastrarFrota", xml, limits);
        (void)r;
    } catch (const ws::SoapError&) {
    }
    return 0;
}
