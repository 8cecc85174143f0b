#include "contracts/runtime/soap.h"

namespace r206::ws {

std::string SOAPAction(const InterfaceInfo& iface, std::string_view operation)
{
    return InvRegistry().soapAction(iface, operation);
}

std::string BuildRequest(const InterfaceInfo&, std::string_view, const std::vector<Value>&)
{
    throw SoapError({}, "not implemented");
}

ReadResult ReadResponse(const InterfaceInfo&, std::string_view, std::string_view, const ReadLimits&)
{
    throw SoapError({}, "not implemented");
}

std::string WriteObject(const TRemotable&, const TypeInfo&, std::string_view, std::string_view)
{
    throw SoapError({}, "not implemented");
}

std::unique_ptr<TRemotable> ReadObject(const TypeInfo&, std::string_view, const ReadLimits&)
{
    throw SoapError({}, "not implemented");
}

} // namespace r206::ws
