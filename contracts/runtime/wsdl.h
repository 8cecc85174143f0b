#pragma once
// WSDL 1.1 descriptions of the registered interfaces, generated from the two registries (the
// same entries the message writer and reader follow), so that an outside SOAP stack can read
// and check what the runtime sends and receives. Plain C++ on pugixml.
//
// One interface gives one WSDL file and one XML schema per namespace its messages use:
// - document/literal interfaces (wrapped): in the interface's namespace an element per
//   operation and per operation response holding the parameter and result elements, the
//   contract types in the namespaces they are registered in, imported from one another;
// - RPC/encoded interfaces (SOAP section 5): one message part per parameter and the part
//   `return`, accessors unqualified, arrays as SOAP-ENC:Array restrictions;
// - the HTTP GET and POST bindings: URL-encoded parameters, the result as the plain XML
//   document element named after its type.
// Occurrence flags become minOccurs="0" (optional), maxOccurs="unbounded" (unbounded),
// nillable="true" (nillable) and form="unqualified" (unqualified).

#include "contracts/runtime/registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace r206::ws {

struct WsdlFile {
    std::string name; ///< file name: INTERFACE.wsdl, INTERFACE.N.xsd
    std::string text; ///< the document, UTF-8 with an XML declaration
};

/// The WSDL of a registered interface (first) and its schemas, which the WSDL and each other
/// import by file name. `address` is the service's location in the WSDL's port; empty: the
/// interface's namespace where it names an HTTP address (the HTTP bindings and the Ravex
/// service), else http://localhost/INTERFACE (the module holds no service address).
/// Throws SoapError when a registration cannot be described (an unregistered interface, two
/// types under one XML name).
std::vector<WsdlFile> BuildWsdl(const InterfaceInfo& iface, std::string_view address = {});

} // namespace r206::ws
