// libFuzzer target for the message readers: arbitrary bytes as a contract document and as an
// operation's response in each style (document/literal, RPC/encoded with multi-ref values, the
// HTTP bindings' plain XML). Every refusal is a SoapError; whatever is accepted writes back to a
// message that reads and writes again to the same bytes.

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
    register_TestServices();
    return true;
}

/// Reads a response; when accepted, its value must write, read and write again to the same bytes.
void response(const ws::InterfaceInfo& iface, const char* operation, std::string_view xml, const ws::ReadLimits& limits)
{
    try {
        const ws::ReadResult r = ws::ReadResponse(iface, operation, xml, limits);
        const std::string first = ws::BuildResponse(iface, operation, r.value);
        const ws::ReadResult again = ws::ReadResponse(iface, operation, first);
        if (ws::BuildResponse(iface, operation, again.value) != first)
            std::abort();
    } catch (const ws::SoapError&) {
    }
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
            std::abort(); // the round trip must be stable
    } catch (const ws::SoapError&) {
    }
    limits.maxReferences = 256;
    response(IFrota_info, "CadastrarFrota", xml, limits);
    response(IFrotaRpc_info, "Consultar", xml, limits);
    response(IFrotaHttpGet_info, "BuscarVeiculo", xml, limits);
    return 0;
}
