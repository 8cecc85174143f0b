// Calling an operation through the transport interface, with a stand-in transport: the HTTP
// request each style sends, and what each kind of answer becomes. (The libcurl transport is
// exercised against a loopback service in tests/contracts/zeep.)

#include "testunit.h"

#include "contracts/runtime/transport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

class StandInTransport : public ws::HttpTransport {
public:
    ws::HttpResponse answer;
    ws::HttpRequest sent;
    ws::HttpResponse send(const ws::HttpRequest& request, const ws::CallOptions&) override
    {
        sent = request;
        return answer;
    }
};

class Transport : public testing::Test {
protected:
    void SetUp() override
    {
        ws::resetRegistriesForTesting();
        ws::UnitScope unit("TestUnit");
        register_TestUnit();
        register_TestServices();
    }
    void TearDown() override { ws::resetRegistriesForTesting(); }
};

std::string header(const ws::HttpRequest& r, const std::string& name)
{
    for (const auto& [k, v] : r.headers)
        if (k == name)
            return v;
    return {};
}

TEST_F(Transport, SoapCallPostsTheEnvelopeAndReadsTheResult)
{
    Veiculo2 v;
    v.setPlaca("ÁBC-1234");
    StandInTransport http;
    http.answer = {200, "text/xml; charset=utf-8", {}, ws::BuildResponse(IFrota_info, "BuscarVeiculo", ws::Value{&v})};
    const ws::ReadResult r = ws::Call(http, IFrota_info, "BuscarVeiculo", {ws::Value{std::string("ÁBC-1234")}},
                                      "https://frota.example.com/Frota.svc");
    EXPECT_EQ(http.sent.method, "POST");
    EXPECT_EQ(http.sent.url, "https://frota.example.com/Frota.svc");
    EXPECT_EQ(header(http.sent, "Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(header(http.sent, "SOAPAction"), "\"http://tempuri.org/IFrota/BuscarVeiculo\"");
    EXPECT_EQ(http.sent.body, ws::BuildRequest(IFrota_info, "BuscarVeiculo", {ws::Value{std::string("ÁBC-1234")}}));
    auto* read = dynamic_cast<Veiculo2*>(std::get<ws::TRemotable*>(r.value.v));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getPlaca(), "ÁBC-1234");
}

TEST_F(Transport, HttpBindingsGoToTheOperationUnderTheAddress)
{
    const std::vector<ws::Value> args{ws::Value{std::string("a b&c")}, ws::Value{std::string("3")}};
    const ws::HttpRequest get = ws::RequestFor(IFrotaHttpGet_info, "BuscarVeiculo", args,
                                               "http://h.example/Frota.asmx/");
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.url, "http://h.example/Frota.asmx/BuscarVeiculo?placa=a+b%26c&eixos=3");
    EXPECT_TRUE(get.body.empty());
    const ws::HttpRequest post = ws::RequestFor(IFrotaHttpPost_info, "BuscarVeiculo", args,
                                                "http://h.example/Frota.asmx");
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.url, "http://h.example/Frota.asmx/BuscarVeiculo");
    EXPECT_EQ(post.body, "placa=a+b%26c&eixos=3");
    EXPECT_EQ(header(post, "Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(Transport, WhatEachAnswerBecomes)
{
    const std::string fault =
        "<s:Envelope "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>s:Client</faultcode>"
        "<faultstring>Placa inválida</faultstring></s:Fault></s:Body></s:Envelope>";
    StandInTransport http;
    http.answer = {500, "text/xml", {}, fault};
    try {
        ws::Call(http, IFrota_info, "BuscarVeiculo", {}, "http://h.example/");
        FAIL() << "a fault is an error";
    } catch (const ws::SoapFault& f) {
        EXPECT_EQ(f.code(), "s:Client");
        EXPECT_EQ(f.text(), "Placa inválida");
    }
    http.answer = {500, "text/html", {}, "<html>erro</html>"};
    EXPECT_THROW(ws::Call(http, IFrota_info, "BuscarVeiculo", {}, "http://h.example/"), ws::TransportError);
    http.answer = {302, "", "https://outro.example/", ""};
    try {
        ws::Call(http, IFrota_info, "BuscarVeiculo", {}, "http://h.example/");
        FAIL() << "a redirect is not followed";
    } catch (const ws::TransportError& e) {
        EXPECT_NE(std::string(e.what()).find("https://outro.example/"), std::string::npos) << e.what();
    }
    http.answer = {200, "text/xml", {}, "<nada/>"};
    EXPECT_THROW(ws::Call(http, IFrota_info, "BuscarVeiculo", {}, "http://h.example/"), ws::SoapError);
}

} // namespace
