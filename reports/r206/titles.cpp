#include "reports/r206/titles.h"

#include <string>

namespace r206::reports {

std::string tituloRastreabilidade(const std::string& numeroRelatorio, const std::string& dataEmissao)
{
    return "RELATÓRIO DE RASTREABILIDADE nº" + numeroRelatorio + ", emitido em " + dataEmissao;
}

std::string tituloCertificado(const std::string& certificado)
{
    return "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: " + certificado;
}

std::string ProductNumbering::barCaption(bool repeated, const std::string& descricao)
{
    if (repeated && vContadorProduto > 0)
        return last_;
    ++vContadorProduto;
    last_ = "Produto " + std::to_string(vContadorProduto) + ": " + descricao;
    return last_;
}

std::string limitTitulo(const std::string& text)
{
    std::size_t pos = 0;
    int count = 0;
    while (pos < text.size() && count < kMaxTituloLength) {
        const auto c = static_cast<unsigned char>(text[pos]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        pos += len;
        ++count;
    }
    return text.substr(0, std::min(pos, text.size()));
}

} // namespace r206::reports
