/*
 * Builds the title and product bar texts, and separately offers the length limit and the character
 * check for typed titles; the title builders apply neither.
 */
#include "reports/r206/titles.h"

#include <QString>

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
    // reset() leaves last_ filled, so the counter test keeps a text of the previous generation
    // from returning before a first bar has been numbered.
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
        // The lead byte gives the length: "é" starts with 0xC3, and 0xC3 >> 5 is 6, so it takes 2
        // bytes. A stray byte counts as one character.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        pos += len;
        ++count;
    }
    // A sequence cut off at the end can carry pos past the text.
    return text.substr(0, std::min(pos, text.size()));
}

bool tituloTemControle(const std::string& text)
{
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Decoding replaces bad bytes, so they do not survive the way back.
    if (decoded.toUtf8() != QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())))
        return true; // not valid UTF-8
    for (const QChar c : decoded) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return true;
        if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)
            || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

} // namespace r206::reports
