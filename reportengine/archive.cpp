#include "archive.h"

#include "common/atomicfile.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <list>
#include <new>

namespace r206::report {

namespace {

constexpr char kMagic[8] = {'R', '2', '0', '6', 'R', 'A', 'F', '\x1A'};
constexpr char kPageRecord = 'P';
constexpr char kEndRecord = 'E';
constexpr std::uint32_t kMaxPageBytes = 64u << 20; // far above any real page

enum : std::uint8_t { kText = 1, kRect = 2, kLine = 3 };

// The encoded size of each item with empty strings: what an item takes at the least, which
// bounds how many items the bytes of a record can hold.
constexpr std::size_t kPenBytes = 4 + 4 + 1;
constexpr std::size_t kFontBytes = 4 + 8 + 1 + 4;
constexpr std::size_t kTextBytes = 1 + 4 * 4 + 4 + kFontBytes + 1 + 1 + 4 + 4;
constexpr std::size_t kRectBytes = 1 + 4 * 4 + kPenBytes + 1 + 4;
constexpr std::size_t kLineBytes = 1 + 4 * 4 + kPenBytes;
constexpr std::size_t kSmallestItem = std::min({kTextBytes, kRectBytes, kLineBytes});
static_assert(kSmallestItem == 26);

/// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s)
{
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size())).isValidUtf8();
}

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
    std::string_view utf8()
    {
        const std::string_view s = raw(u32());
        if (!isUtf8(s))
            bad();
        return s;
    }
    std::string str() { return std::string(utf8()); }
    QString text()
    {
        // Not QString::fromUtf8, which drops a U+FEFF at the start: a text may begin with one.
        QStringDecoder decode(QStringDecoder::Utf8,
                              QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const std::string_view s = utf8();
        return decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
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
        else if (colour != 0) // the colour of a rectangle that is not filled is 0
            In::bad();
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

[[noreturn]] void refuseFile(const QString& path, const std::string& why)
{
    throw Error("O arquivo \"" + path.toStdString() + "\" não pode ser aberto: " + why);
}

// A page record: tag, sizes and checksum of the encoded page, then the page deflated. The text
// names the file when the page is larger than a record may hold.
std::string pageRecord(libdeflate_compressor* compressor, const Page& page, const char* tooLarge)
{
    const std::string raw = encodePage(page);
    if (raw.size() > kMaxPageBytes)
        throw Error(tooLarge);
    std::string packed(libdeflate_deflate_compress_bound(compressor, raw.size()), '\0');
    packed.resize(libdeflate_deflate_compress(compressor, raw.data(), raw.size(), packed.data(), packed.size()));
    if (packed.empty())
        throw Error(tooLarge);
    Out o;
    o.u8(static_cast<std::uint8_t>(kPageRecord));
    o.u32(static_cast<std::uint32_t>(raw.size()));
    o.u32(static_cast<std::uint32_t>(packed.size()));
    o.u32(crcOf(raw));
    o.bytes += packed;
    return std::move(o.bytes);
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
    if (count > in.left() / kSmallestItem) // more items than the bytes left can hold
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
    state_->file.write(pageRecord(state_->compressor, page, "Página grande demais para o arquivo de relatório"));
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

// ---- Reading --------------------------------------------------------------------------

struct ArchiveReader::State {
    std::unique_ptr<QFile> file; // when opened by name
    QIODevice* device = nullptr;
    QString name;
    std::string documentName;
    libdeflate_decompressor* inflater = nullptr;
    int pages = 0;
    bool ended = false;
    bool failed = false;
    struct Header {
        std::uint32_t rawSize, storedSize, crc;
    };
    std::optional<Header> ahead; // the next page record's header, read ahead
    std::string fields, stored, raw;

    ~State() { libdeflate_free_decompressor(inflater); }

    [[noreturn]] void refuse(const std::string& why) const { refuseFile(name, why); }

    /// Reads `n` bytes into `into`; a file that ends first is damaged. A file's bytes are
    /// counted before room is made for them and a pipe's are read a piece at a time, so that
    /// no more is held than the file has.
    void read(std::string& into, std::size_t n)
    {
        into.clear();
        const bool sequential = device->isSequential();
        if (!sequential && n > static_cast<std::uint64_t>(std::max<qint64>(0, device->size() - device->pos())))
            In::bad();
        constexpr std::size_t kPiece = 1 << 20;
        while (into.size() < n) {
            const std::size_t got = into.size();
            into.resize(sequential ? std::min(n, got + kPiece) : n);
            const qint64 r = device->read(into.data() + got, static_cast<qint64>(into.size() - got));
            if (r < 0)
                refuse(device->errorString().toStdString());
            if (r == 0)
                In::bad();
            into.resize(got + static_cast<std::size_t>(r));
        }
    }
    /// The next `n` bytes, to be taken apart.
    In next(std::size_t n)
    {
        read(fields, n);
        return In(fields);
    }

    /// Runs one step of reading: what the format refuses ends reading with the message.
    template <class Step> auto guarded(Step step)
    {
        if (failed)
            refuse("o arquivo está danificado ou incompleto");
        try {
            return step();
        } catch (const Damaged&) {
            failed = true;
        } catch (const std::bad_alloc&) {
            failed = true;
        } catch (...) {
            failed = true;
            throw;
        }
        refuse("o arquivo está danificado ou incompleto");
    }

    void readHeader()
    {
        inflater = libdeflate_alloc_decompressor();
        if (!inflater)
            refuse("memória insuficiente");
        try {
            read(fields, sizeof kMagic);
        } catch (const Damaged&) { // shorter than the signature
        }
        if (fields.size() != sizeof kMagic || std::memcmp(fields.data(), kMagic, sizeof kMagic) != 0)
            refuse("não é um arquivo de relatório arquivado");
        guarded([&] {
            const std::uint16_t version = next(2).u16();
            if (version > kArchiveVersion)
                refuse("foi gravado por uma versão mais nova do programa (formato " + std::to_string(version)
                       + "; esta versão lê até o formato " + std::to_string(kArchiveVersion) + ")");
            if (version == 0)
                In::bad();
            const std::uint32_t length = next(4).u32();
            read(documentName, length);
            if (!isUtf8(documentName))
                In::bad();
        });
    }

    std::optional<std::uint32_t> nextPageSize()
    {
        if (ended)
            return std::nullopt;
        if (!ahead) {
            const std::uint8_t tag = next(1).u8();
            if (tag == kEndRecord) {
                // The page count must match, and nothing may follow.
                char after;
                if (next(4).u32() != static_cast<std::uint32_t>(pages) || device->read(&after, 1) != 0)
                    In::bad();
                ended = true;
                return std::nullopt;
            }
            if (tag != kPageRecord)
                In::bad();
            In in = next(12);
            Header h{};
            h.rawSize = in.u32();
            h.storedSize = in.u32();
            h.crc = in.u32();
            if (h.rawSize > kMaxPageBytes)
                In::bad();
            ahead = h;
        }
        return ahead->rawSize;
    }

    std::optional<Page> nextPage()
    {
        if (!nextPageSize())
            return std::nullopt;
        const Header h = *ahead;
        read(stored, h.storedSize);
        raw.resize(h.rawSize);
        std::size_t got = 0;
        if (libdeflate_deflate_decompress(inflater, stored.data(), stored.size(), raw.data(), raw.size(), &got)
                != LIBDEFLATE_SUCCESS
            || got != h.rawSize)
            In::bad();
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // the fuzz target's inputs reach past it
        if (crcOf(raw) != h.crc)
            In::bad();
#endif
        Page page = decode(raw);
        ahead.reset();
        ++pages;
        // A large record's room goes back at once; a small one's is used again.
        for (std::string* buffer : {&stored, &raw})
            if (buffer->capacity() > (1u << 20))
                std::string().swap(*buffer);
        return page;
    }
};

ArchiveReader::ArchiveReader(const QString& path) : state_(std::make_unique<State>())
{
    state_->name = path;
    state_->file = std::make_unique<QFile>(path);
    errno = 0;
    if (!state_->file->open(QIODevice::ReadOnly)) {
        // The operating system's text (in the user's language), not Qt's English one.
        const int error = errno;
        state_->refuse(error != 0 ? std::strerror(error) : state_->file->errorString().toStdString());
    }
    state_->device = state_->file.get();
    state_->readHeader();
}

ArchiveReader::ArchiveReader(QIODevice& device, const QString& name) : state_(std::make_unique<State>())
{
    state_->name = name;
    state_->device = &device;
    state_->readHeader();
}

ArchiveReader::~ArchiveReader() = default;

const std::string& ArchiveReader::documentName() const
{
    return state_->documentName;
}

std::optional<std::uint32_t> ArchiveReader::nextPageSize()
{
    return state_->guarded([&] { return state_->nextPageSize(); });
}

std::optional<Page> ArchiveReader::next()
{
    return state_->guarded([&] { return state_->nextPage(); });
}

int ArchiveReader::pagesRead() const
{
    return state_->pages;
}

Archive readArchive(const QString& path)
{
    ArchiveReader reader(path);
    Archive archive;
    archive.documentName = reader.documentName();
    while (std::optional<Page> page = reader.next())
        archive.pages.push_back(std::move(*page));
    return archive;
}

// ---- Page files -----------------------------------------------------------------------

struct PageFile::State {
    std::unique_ptr<QFile> file;
    QString name;
    std::string documentName;
    bool writable = false;
    qint64 end = 0;              ///< where the next record goes (a page file)
    std::vector<qint64> offsets; ///< each page record's tag
    int capacity = PageFile::kCachedPages;
    std::list<std::pair<int, std::shared_ptr<const Page>>> recent; ///< most recent first
    libdeflate_compressor* compressor = nullptr;
    libdeflate_decompressor* inflater = nullptr;
    std::string fields, stored, raw;
    int reads = 0;

    ~State()
    {
        libdeflate_free_compressor(compressor);
        libdeflate_free_decompressor(inflater);
    }

    [[noreturn]] void damaged() const { refuseFile(name, "o arquivo está danificado ou incompleto"); }

    void keep(int number, std::shared_ptr<const Page> page)
    {
        recent.emplace_front(number, std::move(page));
        while (static_cast<int>(recent.size()) > std::max(1, capacity))
            recent.pop_back();
    }

    void readExactly(std::string& into, qint64 at, std::size_t n)
    {
        if (at < 0 || n > static_cast<std::uint64_t>(std::max<qint64>(0, file->size() - at)))
            damaged();
        into.resize(n);
        if (!file->seek(at) || file->read(into.data(), static_cast<qint64>(n)) != static_cast<qint64>(n))
            damaged();
    }

    Page readPage(int number)
    {
        const qint64 at = offsets[static_cast<std::size_t>(number - 1)];
        readExactly(fields, at, 13);
        In in(fields);
        if (in.u8() != static_cast<std::uint8_t>(kPageRecord))
            damaged();
        const std::uint32_t rawSize = in.u32();
        const std::uint32_t storedSize = in.u32();
        const std::uint32_t crc = in.u32();
        if (rawSize > kMaxPageBytes)
            damaged();
        readExactly(stored, at + 13, storedSize);
        raw.resize(rawSize);
        std::size_t got = 0;
        if (libdeflate_deflate_decompress(inflater, stored.data(), stored.size(), raw.data(), raw.size(), &got)
                != LIBDEFLATE_SUCCESS
            || got != rawSize || crcOf(raw) != crc)
            damaged();
        Page page;
        try {
            page = decode(raw);
        } catch (const Damaged&) {
            damaged();
        } catch (const std::bad_alloc&) {
            damaged();
        }
        ++reads;
        for (std::string* buffer : {&stored, &raw})
            if (buffer->capacity() > (1u << 20))
                std::string().swap(*buffer);
        return page;
    }

    void write(std::string_view bytes)
    {
        if (!file->seek(end)
            || file->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            throw Error("Não foi possível gravar as páginas do relatório em \"" + name.toStdString()
                        + "\": " + file->errorString().toStdString());
        end += static_cast<qint64>(bytes.size());
    }
};

PageFile::PageFile(Reading) : state_(std::make_unique<State>())
{
    state_->inflater = libdeflate_alloc_decompressor();
    if (!state_->inflater)
        throw Error("Memória insuficiente para ler as páginas do relatório");
}

PageFile::PageFile(const std::string& documentName, int cachedPages) : PageFile(Reading{})
{
    State& s = *state_;
    s.capacity = cachedPages;
    s.documentName = documentName;
    s.writable = true;
    // Fast compression: the file lives as long as the window that shows it.
    s.compressor = libdeflate_alloc_compressor(1);
    if (!s.compressor)
        throw Error("Memória insuficiente para gravar as páginas do relatório");
    // QTemporaryFile makes the file readable and writable by the user alone and removes it
    // when it goes.
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("r206-paginas-XXXXXX.raf")));
    if (!file->open())
        throw Error("Não foi possível criar o arquivo temporário das páginas do relatório em \""
                    + QDir::tempPath().toStdString() + "\": " + file->errorString().toStdString());
    s.name = file->fileName();
    s.file = std::move(file);
    Out o;
    o.bytes.append(kMagic, sizeof kMagic);
    o.u16(kArchiveVersion);
    o.str(documentName);
    s.write(o.bytes);
}

std::unique_ptr<PageFile> PageFile::open(const QString& path, int cachedPages)
{
    std::unique_ptr<PageFile> pages(new PageFile(Reading{}));
    State& s = *pages->state_;
    s.capacity = cachedPages;
    s.name = path;
    s.file = std::make_unique<QFile>(path);
    errno = 0;
    if (!s.file->open(QIODevice::ReadOnly)) {
        const int error = errno;
        refuseFile(path, error != 0 ? std::strerror(error) : s.file->errorString().toStdString());
    }
    {
        // The header, with the reader's checks and messages.
        ArchiveReader header(*s.file, path);
        s.documentName = header.documentName();
    }
    // The page records' places: their headers are read, their bytes skipped.
    const qint64 size = s.file->size();
    qint64 at = s.file->pos();
    while (true) {
        s.readExactly(s.fields, at, 1);
        const auto tag = static_cast<char>(s.fields[0]);
        if (tag == kEndRecord) {
            s.readExactly(s.fields, at + 1, 4);
            In in(s.fields);
            if (in.u32() != s.offsets.size() || at + 5 != size)
                s.damaged();
            break;
        }
        if (tag != kPageRecord)
            s.damaged();
        s.readExactly(s.fields, at + 1, 12);
        In in(s.fields);
        const std::uint32_t rawSize = in.u32();
        const std::uint32_t storedSize = in.u32();
        if (rawSize > kMaxPageBytes || storedSize > size - at - 13)
            s.damaged();
        s.offsets.push_back(at);
        at += 13 + static_cast<qint64>(storedSize);
    }
    return pages;
}

PageFile::~PageFile() = default;

const std::string& PageFile::documentName() const
{
    return state_->documentName;
}

void PageFile::append(Page page)
{
    State& s = *state_;
    if (!s.writable)
        throw Error("O arquivo \"" + s.name.toStdString() + "\" é somente leitura");
    const std::string record = pageRecord(s.compressor, page,
                                          "Página grande demais para o arquivo de páginas do relatório");
    const qint64 at = s.end;
    s.write(record);
    s.offsets.push_back(at);
    s.keep(count(), std::make_shared<const Page>(std::move(page)));
}

int PageFile::count() const
{
    return static_cast<int>(state_->offsets.size());
}

std::shared_ptr<const Page> PageFile::page(int number)
{
    State& s = *state_;
    if (number < 1 || number > count())
        return nullptr;
    for (auto it = s.recent.begin(); it != s.recent.end(); ++it) {
        if (it->first == number) {
            s.recent.splice(s.recent.begin(), s.recent, it);
            return s.recent.front().second;
        }
    }
    auto page = std::make_shared<const Page>(s.readPage(number));
    s.keep(number, page);
    return page;
}

int PageFile::reads() const
{
    return state_->reads;
}

int PageFile::cached() const
{
    return static_cast<int>(state_->recent.size());
}

QString PageFile::path() const
{
    return state_->name;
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
