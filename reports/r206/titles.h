#pragma once
// Texts the report R206 run puts together: the SIF title lines typed by the user, the
// product bar captions numbered as the bars print, and the no-data message.

#include <cstdint>
#include <string>

namespace r206::reports {

/// The message shown when the company and manifest have no rows (trailing blank included).
inline constexpr const char* kSemDados = "Não há dados para a Impressão do Relatório! ";

/// The window's caption.
inline constexpr const char* kCaption = "R206 - Relatório de Embarque Rastreabilidade";

/// "RELATÓRIO DE RASTREABILIDADE nº" + report number + ", emitido em " + issue date, the
/// texts exactly as the fields show them.
std::string tituloRastreabilidade(const std::string& numeroRelatorio, const std::string& dataEmissao);

/// "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: " + certificate.
std::string tituloCertificado(const std::string& certificado);

/// Numbers the products as their bars print: the report's BeforePrint resets it, a bar that
/// starts a product advances it, a bar the engine prints again at the top of a following
/// page keeps the number and the text of that product's first bar.
class ProductNumbering {
public:
    /// Start of a generation.
    void reset() { vContadorProduto = 0; }

    /// A product bar about to print: the caption it shows. `repeated` is true for a bar
    /// printed again at the top of a following page; `descricao` is the current row's
    /// product description.
    std::string barCaption(bool repeated, const std::string& descricao);

    std::int32_t counter() const { return vContadorProduto; }

private:
    std::int32_t vContadorProduto = 0;
    std::string last_;
};

/// Maximum length of the report-number and certificate fields.
inline constexpr int kMaxTituloLength = 25;

/// The first `kMaxTituloLength` characters (not bytes) of a UTF-8 text.
std::string limitTitulo(const std::string& text);

/// True when a title text holds a character that would not print as one line of text: a
/// control character (line feed, tab, escape and the other C0 and C1 codes, DEL), a line or
/// paragraph separator, or a bidirectional formatting mark. Text that is not valid UTF-8
/// counts as such too.
bool tituloTemControle(const std::string& text);

/// The window's message for a title that holds such a character.
inline constexpr const char* kTituloComControle =
    "O número do relatório e o número do certificado devem ser uma linha de texto, sem "
    "caracteres de controle (quebra de linha, tabulação, marcas de direção do texto).";

} // namespace r206::reports
