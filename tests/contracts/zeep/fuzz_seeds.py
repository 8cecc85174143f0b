#!/usr/bin/env python3
"""Seeds for the contracts fuzz target (tests/contracts/fuzz) written by zeep: the test unit's
responses in the three styles and a contract document, serialised from the WSDLs the runtime
generates for the test unit.

    mkdir /tmp/tu && R206_TESTUNIT_WSDL_OUT=/tmp/tu build/release/tests/contracts/contracts_tests --gtest_filter='Wsdl.*'
    /usr/bin/python3 tests/contracts/zeep/fuzz_seeds.py /tmp/tu tests/contracts/fuzz/corpus
"""

import os
import random
import sys

from lxml import etree
from zeep import xsd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zeepcheck as zc  # noqa: E402

NS = "http://schemas.datacontract.org/2004/07/Teste.Frota"


def main():
    wsdl_dir, corpus = sys.argv[1], sys.argv[2]
    files = [os.path.join(wsdl_dir, f) for f in os.listdir(wsdl_dir)]
    enums = zc.enum_index(files)
    written = 0
    for iface, op_name in (("IFrota", "CadastrarFrota"), ("IFrota", "BuscarVeiculo"), ("IFrotaRpc", "Consultar"),
                           ("IFrotaHttpGet", "BuscarVeiculo"), ("IFrotaHttpGet", "ListarVeiculos")):
        client = zc.load_client(os.path.join(wsdl_dir, iface + ".wsdl"))
        binding, _ = zc.binding_of(client)
        zc.ENCODED_ITEMS.clear()  # the encoded arrays of this interface's schemas only
        enums = zc.enum_index([f for f in files if os.path.basename(f).startswith(iface + ".")])
        op = binding._operations[op_name]
        http = binding.__class__.__name__.startswith("Http")
        for seed in range(2):
            gen = zc.Args(enums, random.Random("%s.%s.%d" % (iface, op_name, seed)), seed == 1)
            gen.client = client
            if http:
                message = [m for k, m in client.wsdl.messages.items() if k.endswith("}" + op_name + "HttpGetOut")][0]
                elm, name = list(message.parts.values())[0].element, None
                z, _ = gen.value(elm.type, 0, elm.nillable)
            else:
                name, elm = zc.result_element(op)
                z, _ = gen.value(elm.type, 0, elm.nillable)
            try:
                xml = zc.serialise_response(client, binding, op, http, z, name, elm)
            except TypeError:
                # zeep cannot render an encoded array nested in a struct: top-level items only.
                gen = zc.Args(enums, random.Random("%s.%s.%d" % (iface, op_name, seed)), seed == 1)
                gen.client, gen.max_depth = client, 0
                z, _ = gen.value(elm.type, 0, elm.nillable)
                xml = zc.serialise_response(client, binding, op, http, z, name, elm)
            with open(os.path.join(corpus, "zeep-%s-%s-%d.xml" % (iface, op_name, seed)), "wb") as f:
                f.write(xml)
            written += 1
    # A contract document: the Frota type under its own name.
    client = zc.load_client(os.path.join(wsdl_dir, "IFrota.wsdl"))
    frota = client.get_type("{%s}Frota" % NS)
    gen = zc.Args(enums, random.Random("Frota"), False)
    gen.client = client
    z, _ = gen.value(frota, 0, False)
    node = etree.Element("wrapper")
    xsd.Element("{%s}Frota" % NS, frota).render(node, z)
    with open(os.path.join(corpus, "zeep-Frota.xml"), "wb") as f:
        f.write(etree.tostring(node[0], xml_declaration=True, encoding="utf-8"))
    print("%d seeds written" % (written + 1))


if __name__ == "__main__":
    main()
