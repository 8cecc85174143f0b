#include "archive.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "reportengine/pdfwriter.h"

#include <QFile>
#include <QStandardPaths>

#include <libdeflate.h>

#include <bit>
#include <cstring>
#include <new>

namespace r206::report {

namespace {

constexpr char kMagic[8] = {'R', '2', '0', '6', 'R', 'A', 'F', '\x1A'};
constexpr char kPageRecord = 'P';
constexpr char kEndRecord = 'E';
constexpr std::uint32_t kMaxPageBytes = 64u << 20; // far above any real page

enum : std::uint8_t { kText = 1, kRect = 2, kLine = 3 };

/// Bytes that do not make a page or an archive.
struct Damaged {};

// ---- Encoding -------------------------------------------------------------------------

class Out {
public:
    std::string bytes;

    void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void str(std::string_view s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.append(s);
    }
    void text(const QString& s) { str(s.toUtf8().toStdString()); }
};

class In {
public:
    explicit In(std::string_view bytes) : data_(bytes) {}

    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::uint16_t u16()
    {
        const std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double f64()
    {
        const std::uint64_t lo = u32();
        const std::uint64_t hi = u32();
        return std::bit_cast<double>(lo | (hi << 32));
    }
    bool flag()
    {
        const std::uint8_t v = u8();
        if (v > 1)
            bad();
        return v == 1;
    }
    std::string_view raw(std::size_t n)
    {
        need(n);
        const std::string_view s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::string str() { return std::string(raw(u32())); }
    QString text()
    {
        const std::string_view s = raw(u32());
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    std::size_t left() const { return data_.size() - pos_; }
    [[noreturn]] static void bad() { throw Damaged{}; }

private:
    void need(std::size_t n) const
    {
        if (n > data_.size() - pos_)
            bad();
    }
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Every field of the page model is written and read through structured bindings, so a
// field added to the model fails to compile here until the archive carries it.

void putFont(Out& o, const FontSpec& font)
{
    const auto& [family, size, bold, italic, underline, color] = font;
    o.str(family);
    o.f64(size);
    o.u8(static_cast<std::uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0)));
    o.u32(color);
}

FontSpec getFont(In& in)
{
    FontSpec font;
    auto& [family, size, bold, italic, underline, color] = font;
    family = in.str();
    size = in.f64();
    const std::uint8_t flags = in.u8();
    if (flags > 7)
        In::bad();
    bold = flags & 1;
    italic = flags & 2;
    underline = flags & 4;
    color = in.u32();
    return font;
}

void putPen(Out& o, const Pen& pen)
{
    const auto& [color, width, visible] = pen;
    o.u32(color);
    o.i32(width);
    o.u8(visible ? 1 : 0);
}

Pen getPen(In& in)
{
    Pen pen;
    auto& [color, width, visible] = pen;
    color = in.u32();
    width = in.i32();
    visible = in.flag();
    return pen;
}

struct PutItem {
    Out& o;
    void operator()(const PageText& t) const
    {
        const auto& [x, y, width, height, text, font, alignment, clip, advance, ascent] = t;
        o.u8(kText);
        o.i32(x);
        o.i32(y);
        o.i32(width);
        o.i32(height);
        o.text(text);
        putFont(o, font);
        o.u8(static_cast<std::uint8_t>(alignment));
        o.u8(clip ? 1 : 0);
        o.i32(advance);
        o.i32(ascent);
    }
    void operator()(const PageRect& r) const
    {
        const auto& [x, y, width, height, pen, fill] = r;
        o.u8(kRect);
        o.i32(x);
        o.i32(y);
        o.i32(width);
        o.i32(height);
        putPen(o, pen);
        o.u8(fill ? 1 : 0);
        o.u32(fill.value_or(0));
    }
    void operator()(const PageLine& l) const
    {
        const auto& [x1, y1, x2, y2, pen] = l;
        o.u8(kLine);
        o.i32(x1);
        o.i32(y1);
        o.i32(x2);
        o.i32(y2);
        putPen(o, pen);
    }
};

PageItem getItem(In& in)
{
    switch (in.u8()) {
    case kText: {
        PageText t;
        auto& [x, y, width, height, text, font, alignment, clip, advance, ascent] = t;
        x = in.i32();
        y = in.i32();
        width = in.i32();
        height = in.i32();
        text = in.text();
        font = getFont(in);
        const std::uint8_t a = in.u8();
        if (a > static_cast<std::uint8_t>(HAlign::Right))
            In::bad();
        alignment = static_cast<HAlign>(a);
        clip = in.flag();
        advance = in.i32();
        ascent = in.i32();
        return t;
    }
    case kRect: {
        PageRect r;
        auto& [x, y, width, height, pen, fill] = r;
        x = in.i32();
        y = in.i32();
        width = in.i32();
        height = in.i32();
        pen = getPen(in);
        const bool filled = in.flag();
        const std::uint32_t colour = in.u32();
        if (filled)
            fill = colour;
        return r;
    }
    case kLine: {
        PageLine l;
        auto& [x1, y1, x2, y2, pen] = l;
        x1 = in.i32();
        y1 = in.i32();
        x2 = in.i32();
        y2 = in.i32();
        pen = getPen(in);
        return l;
    }
    default:
        In::bad();
    }
}

std::uint32_t crcOf(std::string_view bytes)
{
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

[[noreturn]] void refuse(const QString& path, const std::string& why)
{
    throw Error("O arquivo \"" + path.toStdString() + "\" não pode ser aberto: " + why);
}

} // namespace

std::string encodePage(const Page& page)
{
    Out o;
    const auto& [number, width, height, items] = page;
    o.i32(number);
    o.i32(width);
    o.i32(height);
    o.u32(static_cast<std::uint32_t>(items.size()));
    for (const PageItem& item : items)
        std::visit(PutItem{o}, item);
    return std::move(o.bytes);
}

namespace {

Page decode(std::string_view bytes)
{
    In in(bytes);
    Page page;
    auto& [number, width, height, items] = page;
    number = in.i32();
    width = in.i32();
    height = in.i32();
    const std::uint32_t count = in.u32();
    if (count > in.left()) // every item takes at least one byte
        In::bad();
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        items.push_back(getItem(in));
    if (in.left() != 0)
        In::bad();
    return page;
}

} // namespace

Page decodePage(std::string_view bytes)
{
    try {
        return decode(bytes);
    } catch (const Damaged&) {
        throw Error("Dados de página inválidos");
    }
}

// ---- Writing --------------------------------------------------------------------------

struct ArchiveWriter::State {
    AtomicFile file;
    libdeflate_compressor* compressor;
    int pages = 0;
    bool finished = false;

    explicit State(const std::string& path) : file(path), compressor(libdeflate_alloc_compressor(6))
    {
        if (!compressor)
            throw Error("Memória insuficiente para gravar o arquivo de relatório");
    }
    ~State() { libdeflate_free_compressor(compressor); }
};

ArchiveWriter::ArchiveWriter(const QString& path, const std::string& documentName)
{
    if (path.isEmpty())
        throw Error("O nome do arquivo de relatório não foi informado");
    state_ = std::make_unique<State>(path.toStdString());
    Out o;
    o.bytes.append(kMagic, sizeof kMagic);
    o.u16(kArchiveVersion);
    o.str(documentName);
    state_->file.write(o.bytes);
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::addPage(const Page& page)
{
    const std::string raw = encodePage(page);
    std::string packed(libdeflate_deflate_compress_bound(state_->compressor, raw.size()), '\0');
    packed.resize(libdeflate_deflate_compress(state_->compressor, raw.data(), raw.size(), packed.data(), packed.size()));
    if (packed.empty() || raw.size() > kMaxPageBytes)
        throw Error("Página grande demais para o arquivo de relatório");
    Out o;
    o.u8(static_cast<std::uint8_t>(kPageRecord));
    o.u32(static_cast<std::uint32_t>(raw.size()));
    o.u32(static_cast<std::uint32_t>(packed.size()));
    o.u32(crcOf(raw));
    o.bytes += packed;
    state_->file.write(o.bytes);
    ++state_->pages;
}

int ArchiveWriter::finish()
{
    if (!state_->finished) {
        Out o;
        o.u8(static_cast<std::uint8_t>(kEndRecord));
        o.u32(static_cast<std::uint32_t>(state_->pages));
        state_->file.write(o.bytes);
        state_->file.commit();
        state_->finished = true;
    }
    return state_->pages;
}

int writeArchive(Generator& generator, const Layout& layout, const QString& path)
{
    ArchiveWriter writer(path, layout.documentName);
    while (auto page = generator.nextPage())
        writer.addPage(*page);
    return writer.finish();
}

// ---- Reading --------------------------------------------------------------------------

Archive readArchive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, file.errorString().toStdString());
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError)
        refuse(path, file.errorString().toStdString());
    const std::string_view bytes(all.constData(), static_cast<std::size_t>(all.size()));
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        refuse(path, "não é um arquivo de relatório arquivado");

    Archive archive;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        refuse(path, "memória insuficiente");
    struct Free {
        libdeflate_decompressor* d;
        ~Free() { libdeflate_free_decompressor(d); }
    } freeLater{inflater};

    In in(bytes.substr(sizeof kMagic));
    try {
        const std::uint16_t version = in.u16();
        if (version > kArchiveVersion)
            refuse(path, "foi gravado por uma versão mais nova do programa (formato " + std::to_string(version) +
                             "; esta versão lê até o formato " + std::to_string(kArchiveVersion) + ")");
        if (version == 0)
            In::bad();
        archive.documentName = in.str();
        for (;;) {
            const std::uint8_t tag = in.u8();
            if (tag == kEndRecord) {
                if (in.u32() != archive.pages.size() || in.left() != 0)
                    In::bad();
                break;
            }
            if (tag != kPageRecord)
                In::bad();
            const std::uint32_t rawSize = in.u32();
            const std::uint32_t packedSize = in.u32();
            const std::uint32_t crc = in.u32();
            if (rawSize > kMaxPageBytes)
                In::bad();
            const std::string_view packed = in.raw(packedSize);
            std::string raw(rawSize, '\0');
            std::size_t got = 0;
            if (libdeflate_deflate_decompress(inflater, packed.data(), packed.size(), raw.data(), raw.size(), &got) !=
                    LIBDEFLATE_SUCCESS ||
                got != rawSize || crcOf(raw) != crc)
                In::bad();
            archive.pages.push_back(decode(raw));
        }
    } catch (const Damaged&) {
        refuse(path, "o arquivo está danificado ou incompleto");
    } catch (const std::bad_alloc&) {
        refuse(path, "o arquivo está danificado ou incompleto");
    }
    return archive;
}

int writeArchivePdf(const Archive& archive, const QString& path, const PdfSettings& settings)
{
    if (path.isEmpty())
        throw Error("O nome do arquivo PDF não foi informado");
    PdfOptions options = pdfOptions(settings);
    AtomicFile file(path.toStdString());
    PdfWriter writer([&](std::string_view bytes) { file.write(bytes); }, archive.documentName, "r206",
                     std::move(options));
    for (const Page& page : archive.pages)
        writer.addPage(page);
    if (archive.pages.empty())
        writer.finish();
    else
        writer.finish(archive.pages.front().width, archive.pages.front().height);
    file.commit();
    return writer.pageCount();
}

QString resolveDocumentsPath(const std::string& name)
{
    QString path = QString::fromStdString(name);
    const QString token = QStringLiteral("($MyDocuments)");
    if (path.startsWith(token, Qt::CaseInsensitive)) {
        QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (docs.isEmpty())
            docs = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        path = docs + path.mid(token.size());
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace r206::report
