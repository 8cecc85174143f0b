/*
 * Builds a demo database of meat-shipping data as a new SQLite file, or feeds the same kind of
 * rows to another target. createDemoDatabase checks the request, has build fill a working file
 * obtained from AtomicFile, and commits it once it is complete. Loader makes up the rows and hands
 * them to Inserter, which writes through the RowTarget and RowSink interfaces, so the loader knows
 * nothing of SQLite. Reference rows come first because later steps draw on the product and
 * traced-item lists they leave behind. Dates count from the day in the options, and random choices
 * start from their seed.
 */
#include "demohost/demodb.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "common/variant.h"
#include "demohost/rows.h"
#include "demohost/samples.h"
#include "demohost/schema.h"

#if R206_DEMOHOST_HAS_ROUTINES
#include "oradb/engine.h"
#endif

#include <sodium.h>
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace r206::demohost {

// ---------------------------------------------------------------------------------------
// Passwords

namespace {
// sodium_init returns 1 when the library is already initialised, so this can run before each hash
// or check; only a negative result is an error.
void initSodium()
{
    if (sodium_init() < 0)
        throw Error("cannot initialise libsodium");
}
} // namespace

std::string hashPassword(const std::string& password)
{
    initSodium();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // The result is a zero-terminated text that carries its own salt and cost settings, so
    // verifyPassword needs nothing else, and hashing the same password twice gives different
    // texts.
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error("cannot hash the role password (out of memory)");
    return std::string(out.data());
}

bool verifyPassword(const std::string& hash, const std::string& password)
{
    initSodium();
    // The library hashes the password again with the salt and costs stored in the hash; a mismatch
    // and a malformed hash both give false.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

// ---------------------------------------------------------------------------------------
// Low-level writing

/// A prepared INSERT into one SQLite table, bound from variants: nulls and empty texts as
/// NULL (Oracle has no empty text), date-times as day counts.
class SqliteSink : public RowSink {
public:
    // Prepares one statement that row runs again and again. Columns A and B of table T give INSERT
    // INTO "T" (A, B) VALUES (?, ?). The connection is borrowed and must outlive the sink.
    SqliteSink(sqlite3* db, const std::string& table, const std::vector<std::string>& columns) : db_(db)
    {
        std::string names, marks;
        for (const auto& c : columns) {
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += c;
            marks += '?';
        }
        // The quotes make a dotted name such as NORDA_VEN.PEDIDO a single table name; unquoted,
        // SQLite would read the part before the dot as an attached database.
        const std::string sql = "INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks + ")";
        // On failure SQLite leaves stmt_ null, so the throw leaks no statement even though the
        // destructor does not run.
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw Error("database error: " + std::string(sqlite3_errmsg(db)) + " in " + sql);
        count_ = static_cast<int>(columns.size());
    }
    SqliteSink(const SqliteSink&) = delete;
    SqliteSink& operator=(const SqliteSink&) = delete;
    ~SqliteSink() override { sqlite3_finalize(stmt_); }

    void row(std::initializer_list<Variant> values) override
    {
        // SQLite keeps earlier bindings across a reset, so a short row would silently repeat
        // values from the row before it.
        if (static_cast<int>(values.size()) != count_)
            throw Error("internal error: wrong number of values for an insert");
        int i = 1;
        for (const auto& v : values) {
            switch (v.type()) {
            case Variant::Type::Null:
                sqlite3_bind_null(stmt_, i);
                break;
            case Variant::Type::Integer:
                sqlite3_bind_int64(stmt_, i, *v.integer());
                break;
            case Variant::Type::Double:
                sqlite3_bind_double(stmt_, i, *v.real());
                break;
            case Variant::Type::Text:
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the variant need
                // not outlive the bind call.
                if (v.text()->empty())
                    sqlite3_bind_null(stmt_, i);
                else
                    sqlite3_bind_text(stmt_, i, v.text()->data(), static_cast<int>(v.text()->size()), SQLITE_TRANSIENT);
                break;
            case Variant::Type::DateTime:
                sqlite3_bind_double(stmt_, i, v.dateTime()->days());
                break;
            }
            ++i;
        }
        // The reset comes before the result is checked, so the statement is ready again even after
        // a failure. It reports the same error as the step, which keeps sqlite3_errmsg right.
        const int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE)
            throw Error("database error: " + std::string(sqlite3_errmsg(db_)));
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int count_ = 0;
};

// Hands out sinks on one open connection, which it borrows. The sinks hold prepared statements, so
// they must be destroyed before that connection is closed.
class SqliteTarget : public RowTarget {
public:
    explicit SqliteTarget(sqlite3* db) : db_(db) {}
    std::unique_ptr<RowSink> sink(const std::string& table, const std::vector<std::string>& columns) override
    {
        return std::make_unique<SqliteSink>(db_, table, columns);
    }

private:
    sqlite3* db_;
};

/// Rows for one table of a target.
class Inserter {
public:
    // With SqliteTarget the INSERT is prepared right here, so the table must exist already. The
    // target pointer is used only in this constructor; the sink is what is kept.
    Inserter(RowTarget* target, const std::string& table, std::initializer_list<const char*> columns)
        : sink_(target->sink(table, std::vector<std::string>(columns.begin(), columns.end())))
    {
    }
    void row(std::initializer_list<Variant> values) { sink_->row(values); }

private:
    std::unique_ptr<RowSink> sink_;
};

/// splitmix64: small, fast and the same on every platform, unlike the standard
/// distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed odd step with unsigned wrap-around, and the shifts and
    // multiplications then scatter its bits, so equal seeds give equal sequences.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /// 0 .. n-1
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
    /// lo .. hi inclusive
    std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

Variant opt(std::optional<std::int64_t> v)
{
    return v ? Variant(*v) : Variant();
}
Variant opt(std::optional<DateTime> v)
{
    return v ? Variant(*v) : Variant();
}
// Weights are handled as whole grams and become kilograms on the way into a row, so 20500 is
// stored as 20.5.
Variant kg(std::int64_t grams)
{
    return Variant(static_cast<double>(grams) / 1000.0);
}

/// The entry lot of one box; unset members are stored as NULL.
struct Lot {
    // Unset is different from zero: dataAbate can hold a real date of day 0, which manifest 1003
    // uses next to a missing one.
    std::optional<std::int64_t> itemTabela, linhaProducao, parametroLote, rastreioOrigem, recepcaoOrigem, codigoSif;
    std::optional<DateTime> dataAbate, dataProducao, dataEtiqueta, dataImpressa, dataValidade;
    std::int64_t taraGrams = 0;
    std::string certificado;
};

// ---------------------------------------------------------------------------------------
// The demo data

class Loader {
public:
    // The seven sinks stay open for the loader's whole life, so their tables must exist before it
    // is built. today_ drops the time of day, which makes day offsets fall on midnight.
    Loader(RowTarget* db, const DemoOptions& options)
        : db_(db),
          options_(options),
          today_(options.today.date()),
          romaneio_(db, "NORDA_VEN.ROMANEIO",
                    {"SEQUENCIAL_ROMANEIO", "CODIGO_EMPRESA", "DATA", "DATA_SAIDA", "CARREGAMENTO",
                     "SEQUENCIAL_REGIAO_VENDA", "PLACA_VEICULO"}),
          pedido_(db, "NORDA_VEN.PEDIDO",
                  {"SEQUENCIAL_PEDIDO", "SEQUENCIAL_ROMANEIO", "CODIGO_EMPRESA", "CODIGO_CLIENTE", "DATA_PEDIDO"}),
          item_(db, "NORDA_VEN.ITEM_PEDIDO",
                {"SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_PEDIDO", "SEQUENCIAL_PRODUTO", "QUANTIDADE"}),
          itemLote_(db, "NORDA_VEN.ITEM_PEDIDO_LOTE",
                    {"ID_ITEM_PEDIDO_LOTE", "SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_PRODUTO", "PESO"}),
          lote_(db, "NORDA_PCP.LOTE_ENTRADA",
                {"ID_LOTE_ENTRADA", "ID_ITEM_PEDIDO_LOTE", "ID_ITEM_TABELA_PCP", "ID_LINHA_PRODUCAO",
                 "ID_PARAMETRO_LOTE", "ID_RASTREIO_ORIGEM", "ID_RECEPCAO_ORIGEM", "CODIGO_SIF", "DATA_ABATE",
                 "DATA_PRODUCAO", "DATA_ETIQUETA", "DATA_IMPRESSA", "DATA_VALIDADE", "TARA_TOTAL",
                 "CERTIFICADO_SANITARIO"}),
          recepcao_(db, "NORDA_VEN.RECEPCAO_PRODUTO",
                    {"ID_RECEPCAO_PRODUTO", "CODIGO_EMPRESA", "ID_ENTIDADE", "DATA_RECEPCAO", "NUMERO_NOTA_ENTRADA",
                     "SERIE", "TIPO_CERTIFICADO", "CERTIFICADO_SANITARIO", "UTILIZA_RASTREABILIDADE_ABATE"}),
          rastreado_(db, "NORDA_PCP.RECEPCAO_ITEM_RASTREADO",
                     {"ID_RECEPCAO_ITEM_RASTREADO", "ID_RECEPCAO_PRODUTO", "SIF", "DATA_PRODUCAO", "TIPO", "DOCUMENTO"})
    {
    }

    DemoSummary load()
    {
        // Fills products_, generic_ and tracedItems_, which the manifest steps index into; run
        // later, it would leave them with empty lists.
        referenceData();
        sampleManifests();
        backgroundManifests();
        // The scale manifest follows the others, so turning it on leaves the order, item and box
        // numbers of the rest unchanged.
        if (options_.scale > 0)
            scaleManifest(options_.scale);
        accounting();
        return summary_;
    }

private:
    DateTime day(int offset) const { return DateTime(today_.days() + offset); }
    DateTime at(int offset, int hour, int minute = 0) const
    {
        // The time becomes a fraction of a day: 14:30 is 870 of 1440 minutes, about 0.604.
        return DateTime(today_.days() + offset + (hour * 60 + minute) / 1440.0);
    }

    // --- reference tables ---------------------------------------------------------------

    void referenceData()
    {
        Inserter empresa(db_, "NORDA_FIS.EMPRESA", {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "NOME_FANTASIA", "SIF", "CNPJ"});
        // The company's SIF number is text, as the report prints it: Vale's keeps its leading zero.
        empresa.row({kCompanyNorda, "Norda Alimentos Ltda", "NORDA", "1234", "12.345.678/0001-90"});
        empresa.row({kCompanySaoJoao, "Frigorífico São João Comercialização de Carnes Ltda", "SÃO JOÃO", "2345",
                     "23.456.789/0001-01"});
        empresa.row({kCompanyVale, "Carnes do Vale S.A.", "VALE", "03456", "34.567.890/0001-12"});
        empresa.row(
            {kCompanyTresRios, "Cooperativa Agroindustrial Três Rios", "TRÊS RIOS", "4567", "45.678.901/0001-23"});
        summary_.companies = 4;

        Inserter grant(db_, "NORDA.USUARIO_EMPRESA", {"USUARIO", "CODIGO_EMPRESA"});
        for (auto c : {kCompanyNorda, kCompanySaoJoao, kCompanyTresRios})
            grant.row({kDefaultUser, c});
        grant.row({kReadOnlyUser, kCompanyNorda});
        for (auto c : {kCompanyNorda, kCompanySaoJoao, kCompanyVale, kCompanyTresRios})
            grant.row({kAdminUser, c});

        Inserter mensagem(db_, "NORDA.MENSAGEM_ERRO", {"CODIGO_ERRO", "MENSAGEM"});
        const std::pair<const char*, const char*> messages[] = {
            {"ORA-00001", "Registro já cadastrado: já existe um registro com esta chave."},
            {"ORA-00054", "O registro está em uso por outro usuário. Tente novamente em instantes."},
            {"ORA-00942", "Tabela ou visão inexistente, ou o usuário não tem permissão para acessá-la."},
            {"ORA-01017", "Usuário ou senha inválidos."},
            {"ORA-01400", "Campo obrigatório não preenchido."},
            {"ORA-01722", "Número inválido."},
            {"ORA-01861", "Data inválida: informe a data no formato DD/MM/AAAA."},
            {"ORA-01979", "Senha do papel de acesso inválida."},
            {"ORA-02291", "Registro relacionado não encontrado."},
            {"ORA-02292", "O registro não pode ser excluído: existem registros que dependem dele."},
            {"ORA-03113", "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
            {"ORA-03114", "Não há conexão com o banco de dados. Feche o sistema e entre novamente."},
            {"ORA-20001", "Empresa não informada na sessão."},
        };
        for (const auto& [code, text] : messages)
            mensagem.row({code, text});

        Inserter regiao(db_, "NORDA_FIN.REGIAO_VENDA", {"SEQUENCIAL_REGIAO_VENDA", "NOME"});
        const char* regions[] = {"Sul", "Sudeste", "Centro-Oeste", "Nordeste", "Norte", "Exportação - Ásia"};
        // Numbers run from 1 to 6; the random manifests draw 1 + below(6), so the two ranges have
        // to change together.
        for (int i = 0; i < 6; ++i)
            regiao.row({i + 1, regions[i]});

        Inserter cliente(db_, "NORDA_FIN.CLIENTE", {"CODIGO_CLIENTE", "RAZAO_SOCIAL", "CIDADE", "UF"});
        // Clients get the numbers 1 to 12 by position. Random orders draw from that range and the
        // samples name clients by number, so a client inserted in the middle would shift the
        // others.
        const std::array<std::array<const char*, 3>, 12> clients = {{
            {"Supermercados Bom Preço Ltda", "Porto Alegre", "RS"},
            {"Distribuidora de Carnes Paulista Ltda", "São Paulo", "SP"},
            {"Atacadão do Cerrado S.A.", "Goiânia", "GO"},
            {"Casa de Carnes Três Irmãos", "Curitiba", "PR"},
            {"Rede de Açougues União", "Belo Horizonte", "MG"},
            {"Comercial Nordeste Alimentos Ltda", "Recife", "PE"},
            {"Mercado Central de Manaus", "Manaus", "AM"},
            {"Hipermercado Litoral Ltda", "Florianópolis", "SC"},
            {"Restaurantes Churrascaria Gaúcha", "Caxias do Sul", "RS"},
            {"Asia Pacific Meat Trading Co.", "Xangai", nullptr},
            {"Frigorífico Parceiro Comércio Ltda", "Campo Grande", "MS"},
            {"Empório São Bento", "Campinas", "SP"},
        }};
        for (std::size_t i = 0; i < clients.size(); ++i)
            cliente.row({static_cast<std::int64_t>(i + 1), clients[i][0], clients[i][1],
                         clients[i][2] ? Variant(clients[i][2]) : Variant()});

        Inserter linha(db_, "NORDA_VEN.LINHA", {"SEQUENCIAL_LINHA", "DESCRICAO", "ORIGEM"});
        linha.row({1, "Bovinos - cortes desossados", "D"});
        linha.row({2, "Miúdos bovinos", "M"});
        linha.row({3, "Suínos", "S"});
        linha.row({4, "Aves", "A"});

        Inserter material(db_, "NORDA_MAT.MATERIAL", {"CODIGO_MATERIAL", "DESCRICAO", "UNIDADE"});
        Inserter produto(db_, "NORDA_VEN.PRODUTO",
                         {"SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO", "DESCRICAO_CERTIFICADO",
                          "CODIGO_MATERIAL", "SEQUENCIAL_LINHA", "ESPECIE_VOLUME", "DIAS_VALIDADE"});
        // Writes a material and the product that refers to it, with the material number derived
        // from the sequence: product 101 gets material 100101. The sequence also joins products_,
        // from which the random manifests choose.
        auto addProduct = [&](std::int64_t seq, std::int64_t code, const std::string& name, const std::string& cert,
                              std::optional<std::int64_t> line, const char* especie, std::int64_t shelfDays) {
            material.row({100000 + seq, name, "KG"});
            produto.row({seq, code, name, cert, 100000 + seq, opt(line), especie, shelfDays});
            products_.push_back(seq);
        };
        addProduct(1, 1010, "Contrafilé bovino congelado", "CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILÉ", 1, "CAIXA",
                   730);
        addProduct(2, 1020, "Alcatra bovina congelada", "CARNE BOVINA SEM OSSO CONGELADA - ALCATRA", 1, "CAIXA", 730);
        addProduct(3, 1030, "Picanha bovina congelada", "CARNE BOVINA SEM OSSO CONGELADA - PICANHA", 1, "CAIXA", 730);
        addProduct(4, 2010, "Fígado bovino congelado", "MIÚDO BOVINO CONGELADO - FÍGADO", 2, "CAIXA", 365);
        addProduct(5, 2020, "Língua bovina congelada", "MIÚDO BOVINO CONGELADO - LÍNGUA", 2, "CAIXA", 365);
        addProduct(6, 3010, "Lombo suíno congelado", "CARNE SUÍNA SEM OSSO CONGELADA - LOMBO", 3, "CAIXA", 540);
        addProduct(7, 3020, "Pernil suíno congelado", "CARNE SUÍNA COM OSSO CONGELADA - PERNIL", 3, "SACO", 540);
        addProduct(8, 9010, "Carne bovina industrial congelada", "CARNE BOVINA INDUSTRIAL CONGELADA", std::nullopt,
                   "SACO", 365);

        // Generic catalogue: 20 cuts in 4 packings, sequences 101..180, codes 5001..5080.
        const std::array<std::pair<const char*, int>, 20> cuts = {{
            {"Acém", 1},          {"Paleta", 1},       {"Músculo", 1},       {"Patinho", 1},
            {"Coxão mole", 1},    {"Coxão duro", 1},   {"Lagarto", 1},       {"Maminha", 1},
            {"Fraldinha", 1},     {"Cupim", 1},        {"Costela", 1},       {"Filé mignon", 1},
            {"Rabo", 2},          {"Coração", 2},      {"Bucho", 2},         {"Carré suíno", 3},
            {"Costela suína", 3}, {"Paleta suína", 3}, {"Barriga suína", 3}, {"Coxa e sobrecoxa", 4},
        }};
        const std::array<const char*, 4> packs = {"caixa 20 kg", "caixa 10 kg", "vácuo 1 kg", "IQF 2 kg"};
        std::int64_t seq = 101;
        for (const auto& [cut, line] : cuts) {
            for (const char* pack : packs) {
                const std::string name = std::string(cut) + " congelado " + pack;
                std::string cert = line == 2   ? "MIÚDO CONGELADO - "
                                   : line == 3 ? "CARNE SUÍNA CONGELADA - "
                                   : line == 4 ? "CARNE DE AVE CONGELADA - "
                                               : "CARNE BOVINA CONGELADA - ";
                cert += cut;
                cert += " (";
                cert += pack;
                cert += ")";
                addProduct(seq, 5000 + (seq - 100), name, cert, line, pack[0] == 'c' ? "CAIXA" : "SACO",
                           line == 2 ? 365 : 540);
                generic_.push_back(seq);
                ++seq;
            }
        }

        Inserter linhaProducao(db_, "NORDA_PCP.LINHA_PRODUCAO", {"ID_LINHA_PRODUCAO", "DESCRICAO"});
        linhaProducao.row({1, "Desossa 1"});
        linhaProducao.row({2, "Desossa 2"});
        linhaProducao.row({3, "Miúdos"});
        linhaProducao.row({4, "Suínos"});
        Inserter parametro(db_, "NORDA_PCP.PARAMETRO_LOTE", {"ID_PARAMETRO_LOTE", "DESCRICAO"});
        parametro.row({1, "Lote diário"});
        parametro.row({2, "Lote por turno"});

        Inserter tabela(db_, "NORDA_PCP.ITEM_TABELA_PCP",
                        {"ID_ITEM_TABELA_PCP", "DESCRICAO", "SIF", "DATA_ETIQUETA", "DIAS_VALIDADE"});
        tabela.row({1, "Congelados bovinos", 1234, Variant(), 365});
        tabela.row({2, "Congelados bovinos - exportação", 1234, day(-16), 540});
        tabela.row({3, "Miúdos congelados", Variant(), Variant(), 180});
        tabela.row({4, "Congelados suínos", 2345, Variant(), 365});

        Inserter fornecedor(db_, "NORDA_MAT.FORNECEDOR", {"ID_ENTIDADE", "RAZAO_SOCIAL", "SIF"});
        fornecedor.row({1, "Fazenda Boa Esperança Ltda", 4010});
        fornecedor.row({2, "Agropecuária Rio Verde S.A.", 4020});
        fornecedor.row({3, "Frigorífico Parceiro Ltda", Variant()});
        fornecedor.row({4, "Pecuária Santa Luzia", 4040});

        // Receptions of the sample manifests.
        recepcao_.row({501, kCompanyNorda, 1, day(-21), 88001, "1", "CSN", "CSN-88001", 1});
        recepcao_.row({502, kCompanyNorda, 2, day(-22), 88002, "1", "CSN", "CSN-88002", 1});
        recepcao_.row({503, kCompanyNorda, 4, day(-23), 88003, "1", "CSI", "CSI-88003", 0});
        recepcao_.row({504, kCompanyNorda, Variant(), day(-24), 99004, "2", "CSI", "CSI-99004", 0});
        recepcao_.row({505, kCompanySaoJoao, 3, day(-20), 77005, "U", "GTA", "GTA-77005", 1});
        rastreado_.row({7001, 501, 5101, day(-20), "GTA", "GTA-700001"});
        rastreado_.row({7002, 501, Variant(), Variant(), Variant(), Variant()});
        rastreado_.row({7003, 502, 5103, day(-19), "GTA", "GTA-700003"});
        rastreado_.row({7004, 503, 5104, day(-18), "GTA", "GTA-700004"});
        rastreado_.row({7005, 505, Variant(), day(-17), "GTA", "GTA-700005"});

        // Receptions the background and scale manifests draw on: 601..620, with three traced
        // items each (8001..8060); every fifth does not use slaughter traceability.
        for (std::int64_t r = 0; r < 20; ++r) {
            const std::int64_t id = 601 + r;
            const std::int64_t company = std::array<std::int64_t, 4>{1, 2, 3, 12}[static_cast<std::size_t>(r % 4)];
            // Supplier numbers cycle through 1 to 4 in step with the companies. The flag is 0 when
            // r is 4, 9, 14 or 19, so for receptions 605, 610, 615 and 620.
            recepcao_.row({id, company, 1 + r % 4, day(static_cast<int>(-30 - r)), 60000 + id, "1",
                           r % 2 ? "CSN" : "CSI", "CS-" + std::to_string(60000 + id), r % 5 == 4 ? 0 : 1});
            for (std::int64_t k = 0; k < 3; ++k) {
                const std::int64_t ri = 8001 + r * 3 + k;
                // The third item of a reception has no SIF and the second no type, so random lots
                // meet missing values as well; item 8001 gets SIF 5201.
                rastreado_.row({ri, id, k == 2 ? Variant() : Variant(5200 + ri % 50),
                                day(static_cast<int>(-31 - r - k)), k == 1 ? Variant() : Variant("GTA"),
                                "GTA-" + std::to_string(ri)});
                // Items of receptions without the flag stay out of the list, which leaves 16 times
                // 3, or 48, for randomBox to choose from.
                if (r % 5 != 4)
                    tracedItems_.push_back(ri);
            }
        }
    }

    // --- building blocks ----------------------------------------------------------------

    void manifest(std::int64_t number, std::int64_t company, DateTime created, std::optional<DateTime> leaves,
                  std::optional<std::int64_t> loadNumber, std::int64_t region)
    {
        static const char* plates[] = {"IJK4B21", "MNO5C32", "PQR6D43", "STU7E54"};
        romaneio_.row({number, company, created, opt(leaves), opt(loadNumber), region,
                       plates[static_cast<std::size_t>(number % 4)]});
        ++summary_.manifests;
    }

    std::int64_t order(std::int64_t manifestNumber, std::int64_t company, std::int64_t client, DateTime date)
    {
        // The counter starts at 0 and is raised first, so the first order is 1. Callers need the
        // returned number to attach items.
        const std::int64_t id = ++lastOrder_;
        pedido_.row({id, manifestNumber, company, client, date});
        return id;
    }

    std::int64_t item(std::int64_t orderId, std::int64_t product, std::int64_t quantity = 0)
    {
        const std::int64_t id = ++lastItem_;
        // Quantity 0, the default, means not given and is stored as NULL.
        item_.row({id, orderId, product, quantity > 0 ? Variant(quantity) : Variant()});
        return id;
    }

    /// One box: the item lot and, when given, its entry lot.
    void box(std::int64_t itemId, std::int64_t product, std::int64_t grams, const std::optional<Lot>& lot)
    {
        // Box and lot numbers come from separate counters: a box without an entry lot uses up no
        // lot number, so the two drift apart.
        const std::int64_t id = ++lastBox_;
        itemLote_.row({id, itemId, product, kg(grams)});
        if (lot) {
            // The second value ties the lot to the box row just written. The values must follow
            // the column list in the constructor, since the sink checks their count but not their
            // order.
            lote_.row({++lastLot_, id, opt(lot->itemTabela), opt(lot->linhaProducao), opt(lot->parametroLote),
                       opt(lot->rastreioOrigem), opt(lot->recepcaoOrigem), opt(lot->codigoSif), opt(lot->dataAbate),
                       opt(lot->dataProducao), opt(lot->dataEtiqueta), opt(lot->dataImpressa), opt(lot->dataValidade),
                       kg(lot->taraGrams), lot->certificado});
        }
        ++summary_.boxes;
    }

    /// A lot with the usual dates around a slaughter day.
    Lot lotOn(int slaughterOffset, std::int64_t taraGrams, const std::string& certificate) const
    {
        // For an offset of -22 the slaughter is on day -22, production on -21, the label at 10:30
        // and the print at 11:00 that day, and expiry on day 343. Callers then change the members
        // that matter to them.
        Lot l;
        l.linhaProducao = 1;
        l.parametroLote = 1;
        l.codigoSif = 1234;
        l.dataAbate = day(slaughterOffset);
        l.dataProducao = day(slaughterOffset + 1);
        l.dataEtiqueta = at(slaughterOffset + 1, 10, 30);
        l.dataImpressa = at(slaughterOffset + 1, 11);
        l.dataValidade = day(slaughterOffset + 365);
        l.taraGrams = taraGrams;
        l.certificado = certificate;
        return l;
    }

    // --- the sample manifests -----------------------------------------------------------

    void sampleManifests()
    {
        // 1001: boxes with a traced origin only.
        manifest(kManifestTraced, kCompanyNorda, at(-1, 14, 30), day(0), 4521, 1);
        {
            const auto o = order(kManifestTraced, kCompanyNorda, 1, day(-3));
            // The quantity of 5 equals the three and two boxes that follow for this item.
            const auto i1 = item(o, 1, 5);
            Lot a = lotOn(-22, 800, "CSI-1001-A");
            a.rastreioOrigem = 7001;
            a.itemTabela = 2;
            a.dataEtiqueta = at(-21, 10);
            for (auto g : {20500, 21000, 19750})
                box(i1, 1, g, a);
            Lot b = lotOn(-25, 750, "CSI-1001-B");
            b.rastreioOrigem = 7002;
            b.itemTabela = 1;
            b.dataEtiqueta = day(-24);
            for (auto g : {18000, 18250})
                box(i1, 1, g, b);
            const auto i2 = item(o, 2, 2);
            Lot c = a;
            c.taraGrams = 600;
            for (auto g : {15000, 15500})
                box(i2, 2, g, c);
        }

        // 1002: every kind of box.
        manifest(kManifestMixed, kCompanyNorda, at(0, 6), day(0), std::nullopt, 2);
        {
            const auto o = order(kManifestMixed, kCompanyNorda, 2, day(-2));
            const auto i1 = item(o, 1);
            Lot traced = lotOn(-21, 800, "CSI-1002-A");
            traced.rastreioOrigem = 7003; // reception 502 uses slaughter traceability
            traced.itemTabela = 1;
            box(i1, 1, 22000, traced);
            Lot notTraced = lotOn(-21, 800, "CSI-1002-B");
            notTraced.rastreioOrigem = 7004; // reception 503 does not: the box is left out
            box(i1, 1, 23000, notTraced);
            const auto i2 = item(o, 3);
            Lot withReception = lotOn(-30, 500, "CSI-1002-C");
            withReception.recepcaoOrigem = 504;
            withReception.dataValidade = day(-30 + 700);
            for (auto g : {10000, 10500})
                box(i2, 3, g, withReception);
            const auto i3 = item(o, 6);
            Lot noReception = lotOn(-15, 1000, "CSI-1002-E");
            noReception.itemTabela = 4;
            noReception.linhaProducao = 4;
            box(i3, 6, 25000, noReception);
            const auto i4 = item(o, 7);
            box(i4, 7, 12000, std::nullopt); // no entry lot at all
        }

        // 1003: slaughter dates that count as missing, origin 'M', certificates.
        manifest(kManifestDates, kCompanyNorda, at(0, 5, 15), day(0), 7, 3);
        {
            const auto o = order(kManifestDates, kCompanyNorda, 3, day(-1));
            const auto i1 = item(o, 2);
            Lot zero = lotOn(-12, 500, "CSI-1003-Z");
            zero.dataAbate = DateTime(0.0); // 30/12/1899
            zero.dataProducao.reset();
            zero.dataImpressa = day(-12);
            zero.dataValidade = day(300);
            box(i1, 2, 14000, zero);
            // Differs from the lot above in having no slaughter date at all instead of day 0; the
            // later print date and the other certificate keep the two lots apart.
            Lot missing = zero;
            missing.dataAbate.reset();
            missing.dataImpressa = day(-11);
            missing.certificado = "CSI-1003-N";
            box(i1, 2, 14500, missing);
            Lot normal = lotOn(-30, 500, "CSI-1003-X");
            normal.dataValidade = day(-30 + 360);
            box(i1, 2, 15000, normal);
            const auto i2 = item(o, 4);
            Lot offal = lotOn(-5, 400, "CSI-1003-M");
            offal.linhaProducao = 3;
            offal.itemTabela = 3;
            box(i2, 4, 10000, offal);
            const auto i3 = item(o, 3);
            Lot first = lotOn(-14, 500, "CSI-1003-A");
            box(i3, 3, 11000, first);
            // Product, weight, tare and dates stay equal, so the certificate is the one lot value
            // that tells the two boxes apart.
            Lot second = first;
            second.certificado = "CSI-1003-B";
            box(i3, 3, 11000, second);
            const auto i4 = item(o, 8);
            box(i4, 8, 30000, lotOn(-9, 900, "CSI-1003-I"));
        }

        // 1004: 60 products, two lots each: more than one printed page.
        manifest(kManifestManyPages, kCompanyNorda, at(0, 4), day(0), 12345, 4);
        {
            const auto o = order(kManifestManyPages, kCompanyNorda, 4, day(-4));
            for (int p = 0; p < 60; ++p) {
                // generic_ holds 80 products, so the 60 indexes stay in range.
                const std::int64_t product = generic_[static_cast<std::size_t>(p)];
                const auto it = item(o, product);
                Lot older = lotOn(-40 - p % 11, 500 + 10 * (p % 5), "CSI-1004-" + std::to_string(p));
                older.recepcaoOrigem = 504;
                older.itemTabela = 1;
                Lot newer = older;
                // The copy keeps the older lot's production, label and expiry dates and its
                // certificate; the slaughter day alone moves, to between -10 and -16.
                newer.dataAbate = day(-10 - p % 7);
                // Three boxes per product make 180 in all, and the newer lot is written before the
                // older, so insertion order is not date order.
                box(it, product, 10000 + 500 * (p % 10), newer);
                box(it, product, 10250 + 500 * (p % 10), newer);
                box(it, product, 9000 + 250 * (p % 8), older);
            }
        }

        // 1005: an order without boxes.
        manifest(kManifestNoBoxes, kCompanyNorda, at(0, 7), day(0), std::nullopt, 1);
        order(kManifestNoBoxes, kCompanyNorda, 5, day(-1));

        // 1006: leaves the day before the reference date.
        manifest(kManifestYesterday, kCompanyNorda, at(-2, 16), day(-1), 4520, 1);
        {
            const auto o = order(kManifestYesterday, kCompanyNorda, 1, day(-3));
            const auto i1 = item(o, 1);
            Lot l = lotOn(-26, 800, "CSI-1006-A");
            l.recepcaoOrigem = 504;
            box(i1, 1, 20000, l);
            box(i1, 1, 20100, l);
            box(i1, 1, 19900, std::nullopt); // an empty lot: printed before the dated one
        }

        // 2001: company 2; a traced origin whose item and supplier have no SIF.
        manifest(kManifestSaoJoao, kCompanySaoJoao, at(0, 8), day(0), 88, 5);
        {
            const auto o = order(kManifestSaoJoao, kCompanySaoJoao, 6, day(-2));
            const auto i1 = item(o, 6);
            Lot t = lotOn(-18, 700, "CSI-2001-A");
            t.rastreioOrigem = 7005;
            t.itemTabela = 4;
            // lotOn fills in 1234, company Norda's number, so the samples of the other companies
            // set their own.
            t.codigoSif = 2345;
            box(i1, 6, 24000, t);
            box(i1, 6, 24500, t);
            const auto i2 = item(o, 7);
            Lot u = lotOn(-16, 700, "CSI-2001-B");
            u.itemTabela = 4;
            u.codigoSif = 2345;
            box(i2, 7, 26000, u);
        }

        // 3001: company 3, hidden from the default user.
        manifest(kManifestVale, kCompanyVale, at(0, 9), day(0), 301, 2);
        {
            const auto o = order(kManifestVale, kCompanyVale, 7, day(-2));
            const auto i1 = item(o, 2);
            Lot l = lotOn(-19, 600, "CSI-3001-A");
            l.codigoSif = 3456;
            box(i1, 2, 17000, l);
            box(i1, 2, 17250, l);
        }

        // 12001: company 12.
        manifest(kManifestTresRios, kCompanyTresRios, at(0, 10), day(0), 1, 6);
        {
            const auto o = order(kManifestTresRios, kCompanyTresRios, 10, day(-5));
            const auto i1 = item(o, 5);
            Lot l = lotOn(-8, 450, "CSI-12001-A");
            l.codigoSif = 4567;
            l.linhaProducao = 3;
            box(i1, 5, 9500, l);
        }
    }

    // --- seed-dependent data ------------------------------------------------------------

    /// A random box of a random lot kind, as the background and scale manifests hold them.
    void randomBox(Random& rng, std::int64_t itemId, std::int64_t product, int baseOffset)
    {
        // Each draw moves the generator on, so a draw added or removed here changes the boxes
        // after it for the same seed. The weight is 5000 to 29999 grams.
        const std::int64_t grams = 5000 + rng.below(25000);
        // One draw splits the boxes: 0 to 7 no lot, 8 to 34 a traced origin, 35 to 79 a reception,
        // 80 to 99 neither. From 95 up the slaughter date is also set to day 0.
        const int kind = static_cast<int>(rng.below(100));
        if (kind < 8) {
            box(itemId, product, grams, std::nullopt);
            return;
        }
        // Goes up to 59 days back from the base: with -5 the slaughter falls between day -5 and
        // day -64.
        const int slaughter = baseOffset - static_cast<int>(rng.below(60));
        Lot l = lotOn(slaughter, 300 + rng.below(900), "CSI-" + std::to_string(1000 + rng.below(40)));
        l.linhaProducao = 1 + rng.below(4);
        l.parametroLote = 1 + rng.below(2);
        if (rng.chance(75))
            l.itemTabela = 1 + rng.below(4);
        if (kind < 35) {
            // The list must not be empty, since below(0) would divide by zero; referenceData fills
            // it beforehand.
            l.rastreioOrigem =
                tracedItems_[static_cast<std::size_t>(rng.below(static_cast<std::int64_t>(tracedItems_.size())))];
        } else if (kind < 80) {
            l.recepcaoOrigem = 601 + rng.below(20);
        }
        // This range lies inside the group with neither origin, so in random lots a day-0
        // slaughter date never comes together with a traced origin or a reception.
        if (kind >= 95)
            l.dataAbate = DateTime(0.0);
        box(itemId, product, grams, l);
    }

    // Covers the 30 days before the reference date, with 0 to 2 manifests per company and day, so
    // at most 240. Numbers rise by one from kFirstBackgroundManifest, and the manifest of day d is
    // created the day before it leaves.
    void backgroundManifests()
    {
        Random rng(options_.seed);
        std::int64_t number = kFirstBackgroundManifest;
        const std::array<std::int64_t, 4> companies = {kCompanyNorda, kCompanySaoJoao, kCompanyVale, kCompanyTresRios};
        for (int d = 1; d <= 30; ++d) {
            for (const auto company : companies) {
                const auto count = rng.below(3);
                for (std::int64_t m = 0; m < count; ++m) {
                    const std::int64_t n = number++;
                    // Created between 6:00 and 17:59; about 70 percent get a load number from 1000
                    // to 90999, the rest NULL.
                    manifest(n, company,
                             at(-d - 1, static_cast<int>(6 + rng.below(12)), static_cast<int>(rng.below(60))), day(-d),
                             rng.chance(70) ? std::optional<std::int64_t>(1000 + rng.below(90000)) : std::nullopt,
                             1 + rng.below(6));
                    const auto orders = rng.between(1, 3);
                    for (std::int64_t o = 0; o < orders; ++o) {
                        const auto orderId = order(n, company, 1 + rng.below(12), day(-d - 2));
                        const auto items = rng.between(1, 4);
                        for (std::int64_t i = 0; i < items; ++i) {
                            const auto product = products_[static_cast<std::size_t>(
                                rng.below(static_cast<std::int64_t>(products_.size())))];
                            const auto itemId = item(orderId, product);
                            const auto boxes = rng.between(1, 8);
                            for (std::int64_t b = 0; b < boxes; ++b)
                                randomBox(rng, itemId, product, -d - 5);
                        }
                    }
                }
            }
        }
    }

    void scaleManifest(std::int64_t boxes)
    {
        // The constant gives this manifest a different sequence from backgroundManifests, which
        // starts from the bare seed.
        Random rng(options_.seed ^ 0x5CA1E5CA1EULL);
        manifest(kScaleManifest, kCompanyNorda, at(0, 3), day(0), 999999, 1);
        constexpr std::int64_t kBoxesPerOrder = 2000;
        // Rounded up: 4500 boxes give 3 orders, of 2000, 2000 and 500 boxes.
        const std::int64_t orders = (boxes + kBoxesPerOrder - 1) / kBoxesPerOrder;
        const auto productCount = static_cast<std::int64_t>(products_.size());
        // Item number by position in products_, with 0 for none yet; real item numbers start at 1,
        // so 0 is free for this.
        std::vector<std::int64_t> itemOf(static_cast<std::size_t>(productCount));
        std::int64_t done = 0;
        // About a hundred reports for large loads: 250000 boxes report after each 2500. Below 100
        // boxes the floor of 1 keeps the modulo from dividing by zero.
        const std::int64_t step = std::max<std::int64_t>(1, boxes / 100);
        for (std::int64_t o = 0; o < orders; ++o) {
            const auto orderId = order(kScaleManifest, kCompanyNorda, 1 + rng.below(12), day(-1));
            // An item belongs to one order, so the numbers of the previous order must not be
            // reused.
            std::fill(itemOf.begin(), itemOf.end(), 0);
            const std::int64_t inOrder = std::min(kBoxesPerOrder, boxes - done);
            for (std::int64_t b = 0; b < inOrder; ++b) {
                const auto p = static_cast<std::size_t>(rng.below(productCount));
                if (itemOf[p] == 0)
                    itemOf[p] = item(orderId, products_[p]);
                randomBox(rng, itemOf[p], products_[p], -5);
                if (++done % step == 0 && options_.progress)
                    options_.progress(static_cast<double>(done) / static_cast<double>(boxes));
            }
        }
        // The last report can fall short of 1, as with 150050 boxes, where the step is 1500 and
        // the last one comes at 150000; this call makes sure the end is reported.
        if (options_.progress)
            options_.progress(1.0);
    }

    // --- accounting -----------------------------------------------------------------------

    void accounting()
    {
        Inserter pendente(db_, "NORDA_FIS.CONTABILIZACAO_PENDENTE",
                          {"ID_CONTABILIZACAO_PENDENTE", "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO",
                           "DESCRICAO_ERRO"});
        std::int64_t id = 0;
        pendente.row({++id, kCompanyNorda, day(-1), 4501, "NFE SAIDA", "000123/1",
                      "Conta contábil não cadastrada para o CFOP 5101 na empresa 1."});
        pendente.row({++id, kCompanyNorda, day(-1), 4502, "NFE SAIDA", "000124/1",
                      "Centro de custo inativo no lançamento de receita."});
        pendente.row(
            {++id, kCompanyNorda, day(-2), 9301, "TITULO RECEBER", "TR-9301", "Histórico padrão 17 não encontrado."});
        std::string longText = "Lançamento sem contrapartida: ";
        // size counts bytes, in which accented letters take more than one; whole phrases are
        // added, so the text ends at or past 300.
        while (longText.size() < 300)
            longText += "débito na conta 1.1.2.01.0003 sem crédito correspondente; ";
        pendente.row({++id, kCompanySaoJoao, day(-1), 5101, "NFE ENTRADA", "077005/U", longText});
        for (int i = 0; i < 1234; ++i)
            pendente.row({++id, kCompanyTresRios, day(-1 - i % 28), 100000 + i, i % 2 ? "NFE SAIDA" : "NFE ENTRADA",
                          std::to_string(200000 + i) + "/1",
                          "Produto sem conta de estoque (item " + std::to_string(i + 1) + ")."});
    }

    RowTarget* db_;
    // Held by reference, so the options must outlive the loader; loadDemoRows uses the loader
    // within one expression.
    const DemoOptions& options_;
    DateTime today_;
    Inserter romaneio_, pedido_, item_, itemLote_, lote_, recepcao_, rastreado_;
    std::vector<std::int64_t> products_, generic_, tracedItems_;
    std::int64_t lastOrder_ = 0, lastItem_ = 0, lastBox_ = 0, lastLot_ = 0;
    DemoSummary summary_;
};

} // namespace

// The loader is a temporary, so its prepared statements are gone when this returns; build relies
// on that when it closes the connection. The tables must exist before the call.
DemoSummary loadDemoRows(RowTarget* target, const DemoOptions& options)
{
    return Loader(target, options).load();
}

namespace {

// ---------------------------------------------------------------------------------------
// The file

struct Database {
    sqlite3* db = nullptr;
    // Closes the connection when build leaves by an exception; closing null does nothing, which
    // covers the normal path after build has closed it itself.
    ~Database() { sqlite3_close(db); }
};

/// True when another connection has `file` open in a way SQLite can see: any lock on the
/// database file or on its shared-memory index. Open-file-description locks see the locks of
/// this process too.
bool lockedByAnyone(const std::string& file)
{
    // A missing file, such as -shm where no log is in use, cannot be opened and counts as not
    // locked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Zero-filled because the kernel wants l_pid to be 0 for open-file-description locks.
    struct flock lock {};
    // Asking about a write lock finds readers too, because a write lock conflicts with both kinds.
    // The query takes no lock: it sets l_type to F_UNLCK when nothing stands in the way.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, SQLite's lock bytes included
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

/// Folds what a killed writer left beside an old database (write-ahead log, rollback journal)
/// back into it, so that nothing of it can be replayed into the new file that replaces it;
/// then removes whatever is left of those files.
void retireOldDatabase(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr); // may fail: not a database
    sqlite3_close(db);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        ::unlink((file + suffix).c_str());
}

// The session-private tables, declared through the engine in the host's dialect before the
// bulk load; the load's indexes on them then serve every session's copy.
void declareSessionTables([[maybe_unused]] const std::string& file)
{
#if R206_DEMOHOST_HAS_ROUTINES
    // The file is the new, still empty database: the engine may give it its header.
    oradb::EngineOptions options;
    options.create = true;
    // The engine is released at the end of this function, before build opens its own connection
    // and asks for exclusive locking.
    auto engine = oradb::openEngine(file, options);
    for (const auto& t : tables())
        if (!t.sessionDdl.empty())
            engine->execute(t.sessionDdl, {});
#endif
}

// Fills the file from start to end; summary stays untouched when options.empty is set. An
// exception leaves a half-filled file, which createDemoDatabase then does not commit.
void build(const std::string& file, const DemoOptions& options, DemoSummary& summary)
{
    declareSessionTables(file);
    Database d;
    if (sqlite3_open_v2(file.c_str(), &d.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Error("Não foi possível abrir " + file + ": " + (d.db ? sqlite3_errmsg(d.db) : "memória insuficiente"));
    // Without a journal there is no rollback, and without syncing no protection from a power cut;
    // a fresh working file can do without both, since a failed build is not committed.
    exec(d.db, "PRAGMA journal_mode=OFF");
    exec(d.db, "PRAGMA synchronous=OFF");
    exec(d.db, "PRAGMA locking_mode=EXCLUSIVE");
    // A negative size is in KiB, so this is a 64 MiB page cache.
    exec(d.db, "PRAGMA cache_size=-65536");
    // One transaction spans the whole load; otherwise SQLite would commit after each INSERT.
    exec(d.db, "BEGIN");
#if R206_DEMOHOST_HAS_ROUTINES
    createTables(d.db, false);
#else
    createTables(d.db);
#endif
    SqliteTarget target(d.db);
    {
        // The inner block finalizes the role's statement before the connection is closed. The role
        // is written for an empty database too.
        Inserter role(&target, "SYS.ROLES", {"NAME", "PASSWORD_HASH"});
        role.row({kRoleName, hashPassword(options.rolePassword)});
    }
    if (!options.empty)
        summary = loadDemoRows(&target, options);
    // Built after the rows, which costs less than updating the indexes for each insert.
    createIndexes(d.db);
    exec(d.db, "COMMIT");
    // The journal mode cannot change while a transaction is open, so this has to follow the
    // COMMIT.
    exec(d.db, "PRAGMA journal_mode=DELETE");
    // sqlite3_close refuses while a prepared statement is still alive, so an Inserter kept beyond
    // this point would surface here. The handle stays valid after a refusal, which lets the
    // message be read.
    if (sqlite3_close(d.db) != SQLITE_OK)
        throw Error("Não foi possível fechar " + file + ": " + sqlite3_errmsg(d.db));
    d.db = nullptr;
}

} // namespace

// Gives the reason a password is refused, phrased to follow the role's name in checkDemoOptions,
// or an empty text when it is accepted.
std::string rolePasswordProblem(const std::string& password)
{
    if (password.empty())
        return "não pode ser vazia";
    if (password.find('"') != std::string::npos)
        return "não pode conter aspas duplas (\"): o comando SET ROLE a traz entre aspas duplas";
    // The explicit length of 3 brings the zero byte into the set; built from the literal alone,
    // the string would stop before it.
    if (password.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return "não pode conter quebra de linha: o arquivo de configuração (role_password=) é lido linha a linha";
    // The empty password has returned above, which matters here: for it, size() - 1 would wrap to
    // npos and equal the result of a failed search. A blank in the middle is accepted.
    if (password.find_first_of(" \t") == 0 || password.find_last_of(" \t") == password.size() - 1)
        return "não pode começar nem terminar com espaço ou tabulação: o arquivo de configuração "
               "(role_password=) os descarta";
    return "";
}

void checkDemoOptions(const DemoOptions& options)
{
    if (const std::string why = rolePasswordProblem(options.rolePassword); !why.empty())
        throw Error("a senha do papel " + std::string(kRoleName) + " " + why);
    if (options.scale < 0)
        throw Error("a escala não pode ser negativa");
}

// Refusals come before the costly build. The new file is filled apart from the old one, which is
// retired only when the new one is complete, so a failed build leaves the old database in place.
DemoSummary createDemoDatabase(const std::string& path, const DemoOptions& options)
{
    namespace fs = std::filesystem;
    if (path.empty())
        throw Error("nenhum arquivo de banco de dados informado");
    checkDemoOptions(options);
    if (path == "-")
        throw Error("o banco de dados precisa de um arquivo; a saída padrão não o recebe");
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::exists(status)) {
        if (fs::is_directory(status))
            throw Error(path + " é uma pasta");
        if (!fs::is_regular_file(status))
            throw Error(path + " não é um arquivo comum");
        if (!options.force)
            throw Error(path + " já existe; use --force para substituí-lo");
    }

    AtomicFile file(path);
    // The shared-memory file is checked as well, because in write-ahead mode SQLite's connections
    // hold their locks there.
    const auto refuseInUse = [&] {
        if (lockedByAnyone(file.target()) || lockedByAnyone(file.target() + "-shm"))
            throw Error(path + " está em uso por outro programa; feche-o e tente de novo");
    };
    // Asked early to spare a long build, and again before the replacement, because a program may
    // have opened the database in between.
    refuseInUse();
    DemoSummary summary;
    build(file.writePath(), options, summary);
    // Another program may have created the path during the build; without force it must not be
    // overwritten.
    if (!options.force && fs::exists(path))
        throw Error(path + " já existe; use --force para substituí-lo");
    refuseInUse();
    // Has to precede the commit; done afterwards, it would open the new database instead of the
    // old one.
    retireOldDatabase(file.target());
    file.commit();
    return summary;
}

} // namespace r206::demohost
