#pragma once
// RPC/encoded SOAP 1.1 messages, the style an interface registered with it uses; the entry
// points of soap.cpp hand such an interface's messages here. Internal to the runtime.

#include "contracts/runtime/message.h"

#include <string>
#include <string_view>
#include <vector>

namespace r206::ws::internal {

std::string buildEncodedRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args);
ReadResult readEncodedResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                               const ReadLimits& limits);
std::string buildEncodedResponse(const InterfaceInfo& iface, std::string_view operation, const Value& result);

} // namespace r206::ws::internal
