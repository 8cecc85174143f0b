// PDF/A-2b and signed PDF files of `r206 report` and `r206 view`, read back with tools no one
// here wrote: the PDF/A requirements with pikepdf and fontTools (pdfa_check.py, one row per
// requirement, each row also run on a file that lacks it), the text with pdftotext, the
// structure with qpdf, the signature with pdfsig and `openssl cms`. The keys and
// certificates are made with the openssl program for each run.

#include "demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace r206::reports {
namespace {

using testing::TempDir;

// The unnamed namespace keeps this constant and the helpers below local to this source, so other
// tests may reuse the same names.
const std::string kCli = R206_CLI_PATH;
// The characters are chosen to exercise shell quoting and non-ASCII handling. The signature tests
// also search files and messages for this text, so it must be unlikely to occur by chance.
const std::string kPassword = "s3nh@ çã 'x'"; // blanks, accents, a quote

// Inside single quotes the shell has no escape, so an apostrophe closes the quoting, adds an
// escaped one and opens it again: a'b becomes 'a'\''b'. Everything else, blanks and accents
// included, passes through unchanged.
std::string quote(const std::string& s)
{
    std::string out = "'";
    for (const char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Binary mode keeps byte offsets exact, which the signature tests rely on when they cut and alter
// the file. An unreadable file gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Error text is joined to the output so that assertions can show it. The redirect is appended to
// the end of the string, so in a pipeline or an && chain it belongs to the last command.
std::string run(const std::string& command, int* status = nullptr)
{
    return testing::runProgram(command + " 2>&1", status);
}

/// `r206 report` on manifest 1004 (SIF) into `pdf` with `options`; its output.
std::string report(const std::string& pdf, const std::string& options = "", int* status = nullptr,
                   const std::string& env = "")
{
    int s = -1;
    // env stands before the program in the shell line, so it may be a variable assignment such as
    // TZ=UTC or a wrapper command that starts the program.
    const std::string printed = run(
        env + " " + kCli + " report --db " + quote(testing::demoDatabase().path())
            + " --company 1 --manifest 1004 --report-number 12/2025 --issue-date 05/03/2025 --certificate CSI-9 --pdf "
            + quote(pdf) + " " + options,
        &s);
    // A caller that passes a status judges it itself, as the tests of refused keys do. Otherwise a
    // run that fails is recorded here, without stopping the test.
    if (status)
        *status = s;
    else
        EXPECT_EQ(s, 0) << printed;
    return printed;
}

/// The checker's verdicts: requirement -> "ok" or "FAIL: why".
std::map<std::string, std::string> check(const std::string& pdf)
{
    std::map<std::string, std::string> rows;
    // Lines are split at their first blank, so "widths FAIL: why" becomes the key widths with the
    // value "FAIL: why". Error output from the script goes through the same split, which is one
    // reason callers check the number of rows.
    std::istringstream lines(run(std::string(R206_PIKEPDF_PYTHON) + " " + R206_PDFA_CHECK + " check " + quote(pdf)));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        // A line without a blank carries no verdict and is skipped.
        if (blank != std::string::npos)
            rows[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return rows;
}

// pdftotext ends each page with a form feed, so "A\fB\f" gives two pages, A and B. Text after the
// last form feed is dropped, and text without any gives an empty list.
std::vector<std::string> pagesOf(const std::string& text)
{
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
        pages.push_back(text.substr(start, ff - start));
        // The next search starts after the form feed just used; starting on it would find the same
        // one again without end.
        start = ff + 1;
    }
    return pages;
}

/// Each requirement, and how the test gets a file that lacks it: the plain PDF (--no-pdfa)
/// for what only PDF/A has, else a copy of the PDF/A file with that one thing broken.
struct Requirement {
    // Must equal the key the checker prints, and it is also the argument that tells the checker's
    // break command what to damage.
    const char* name;
    bool plainLacksIt;
};
// The number of entries is compared with the number of rows printed, so a requirement added to the
// checker must be added here as well, and the other way round.
const Requirement kRequirements[] = {
    {"header", false}, // %PDF-1.n and a binary comment line
    {"file-id", true}, // /ID in the trailer
    {"no-encryption", false},
    {"metadata", true},              // XMP, unfiltered, pdfaid:part 2, conformance B
    {"metadata-matches-info", true}, // Title, Creator, Producer, dates (same instants, time zone)
    {"output-intent", true},         // GTS_PDFA1 with an RGB ICC profile
    {"fonts-embedded", false},
    {"widths", false},    // W entries = the embedded program's advances
    {"tounicode", false}, // every code shown maps to Unicode
    {"no-notdef", false}, // no text shows glyph 0
    {"cidset", true},     // CIDSet = the glyphs of the embedded subset
    {"no-javascript", false},
    {"no-external-references", false}, // no Launch/GoToR actions, reference XObjects, external streams
    {"no-transparency", false},
    {"device-colours", true}, // device colours only under the RGB output intent
    {"annotations", false},   // printable, not hidden, appearance /N only
};

// The fatal assertions leave this helper and not the test that called it; the caller carries on
// with the failure recorded.
void expectConforms(const std::string& pdf, const std::string& what)
{
    const auto rows = check(pdf);
    // The count is checked first because the loop looks up just the names it knows: a surplus row,
    // or a line of error text taken for one, would otherwise go unnoticed.
    ASSERT_EQ(rows.size(), std::size(kRequirements)) << what;
    for (const Requirement& r : kRequirements) {
        const auto it = rows.find(r.name);
        ASSERT_NE(it, rows.end()) << what << ": " << r.name;
        EXPECT_EQ(it->second, "ok") << what << ": " << r.name;
    }
}

// Shows both sides of the checker: the good file passes each row, and for each row some file fails
// it. A check that says ok to anything would be caught by the second half.
TEST(PdfA, TheReportFileMeetsEveryRequirementAndAFileLackingOneFailsIt)
{
    TempDir out;
    const std::string pdfa = out.file("relatório.pdf"), plain = out.file("simples.pdf");
    report(pdfa);
    report(plain, "--no-pdfa");
    expectConforms(pdfa, "PDF/A");
    const auto plainRows = check(plain);
    for (const Requirement& r : kRequirements) {
        // The plain file and its verdicts are the starting point; for requirements a plain PDF
        // also meets they are replaced below by a damaged copy of the PDF/A file.
        std::string lacking = plain;
        std::map<std::string, std::string> rows = plainRows;
        if (!r.plainLacksIt) {
            // Keeps the table honest: if a plain PDF did fail this row, the entry's flag would be
            // wrong and no damaged copy would be needed.
            EXPECT_EQ(plainRows.at(r.name), "ok") << r.name << " holds for a plain PDF too";
            lacking = out.file(std::string("sem-") + r.name + ".pdf");
            const std::string broke = run(std::string(R206_PIKEPDF_PYTHON) + " " + R206_PDFA_CHECK + " break " + r.name
                                          + " " + quote(pdfa) + " " + quote(lacking));
            // The presence of the file is what counts as success of the break command; its output
            // is shown when there is none.
            ASSERT_TRUE(std::filesystem::exists(lacking)) << r.name << ": " << broke;
            rows = check(lacking);
        }
        ASSERT_TRUE(rows.count(r.name)) << r.name;
        // The verdict must start with FAIL; the reason after it is free to change.
        EXPECT_EQ(rows.at(r.name).rfind("FAIL", 0), 0u) << r.name << " on " << lacking << ": " << rows.at(r.name);
    }
}

TEST(PdfA, ThePdfAFileShowsWhatThePlainOneShows)
{
    TempDir out;
    const std::string pdfa = out.file("a.pdf"), plain = out.file("p.pdf");
    report(pdfa);
    report(plain, "--no-pdfa");
    // -raw keeps the text in the order of the content stream, so the comparison below covers the
    // order of drawing as well as the words.
    const auto a = pagesOf(run("pdftotext -raw " + quote(pdfa) + " -"));
    const auto p = pagesOf(run("pdftotext -raw " + quote(plain) + " -"));
    // Two empty lists would compare equal, so there must be pages at all. More than one is needed
    // for the counts at the end to tell once per file from once per page.
    ASSERT_GT(a.size(), 1u);
    EXPECT_EQ(a, p);
    for (const std::string& file : {pdfa, plain}) {
        int status = -1;
        const std::string checked = run("qpdf --check " + quote(file), &status);
        EXPECT_EQ(status, 0) << checked;
        EXPECT_NE(checked.find("No syntax or stream encoding errors"), std::string::npos) << checked;
    }
    // PDF/A parts are written once per file, whatever its length.
    const std::string bytes = readFile(pdfa);
    // Searches the raw bytes, so it finds just what is written uncompressed and in exactly this
    // spelling, without blanks between the names.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("/Type/Metadata"), 1u);
    EXPECT_EQ(count("/GTS_PDFA1"), 1u);
}

TEST(PdfA, DatesCarryTheLocalTimeZone)
{
    // One offset west of UTC, one with a half hour and one of zero: they catch a lost sign, an
    // offset cut to whole hours, and UTC written as Z. The "<" in the XMP form is the start of the
    // closing tag, so the offset has to end the value.
    const struct {
        const char* zone;
        const char* pdf;
        const char* xmp;
    } cases[] = {
        {"America/Sao_Paulo", "-03'00'", "-03:00<"},
        {"Asia/Kolkata", "+05'30'", "+05:30<"},
        {"UTC", "+00'00'", "+00:00<"},
    };
    TempDir out;
    for (const auto& c : cases) {
        // The address of the element less that of the array is its index, which gives tz-0.pdf,
        // tz-1.pdf and tz-2.pdf.
        const std::string pdf = out.file(std::string("tz-") + std::to_string(&c - cases) + ".pdf");
        // TZ is set for the program's process alone, so the test's own time zone plays no part.
        report(pdf, "", nullptr, std::string("TZ=") + c.zone);
        const std::string bytes = readFile(pdf);
        // Fourteen digits of date and time, then the offset as the one captured group, for example
        // -03'00'.
        const std::regex creation(R"(/CreationDate\(D:\d{14}([+-]\d\d'\d\d')\))");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(bytes, m, creation)) << c.zone;
        EXPECT_EQ(m[1].str(), c.pdf) << c.zone;
        EXPECT_NE(bytes.find(c.xmp), std::string::npos) << c.zone;
        // The offsets alone could be right while the times differ; this row compares the instants
        // in the document information and the metadata.
        EXPECT_EQ(check(pdf).at("metadata-matches-info"), "ok") << c.zone;
    }
}

TEST(PdfA, AnArchiveViewedAsPdf)
{
    TempDir out;
    const std::string archive = out.file("r.raf");
    // One run writes both files, but only the archive is used from here on.
    report(out.file("direct.pdf"), "--archive " + quote(archive));
    int status = -1;
    std::string printed = run(kCli + " view " + quote(archive) + " --pdf " + quote(out.file("v.pdf")), &status);
    ASSERT_EQ(status, 0) << printed;
    expectConforms(out.file("v.pdf"), "view");
    printed = run(kCli + " view " + quote(archive) + " --pdf " + quote(out.file("vp.pdf")) + " --no-pdfa", &status);
    ASSERT_EQ(status, 0) << printed;
    // The metadata row tells the two kinds of file apart, so its failure shows that --no-pdfa took
    // effect in view too.
    EXPECT_EQ(check(out.file("vp.pdf")).at("metadata").rfind("FAIL", 0), 0u);
    // Usage: the PDF options need a PDF file to write; the signature's, a key.
    for (const char* args : {" --no-pdfa", " --sign k.p12", " --pdf x.pdf --sign-reason R"}) {
        printed = run(kCli + " view " + quote(archive) + args, &status);
        // Status 2 marks wrong usage, unlike the 1 of a refused file or key. k.p12 is a made-up
        // name, so the options are judged before the key would be reported as absent.
        EXPECT_EQ(status, 2) << args << ": " << printed;
        // The argument is a relative path, so the file would appear in the directory the test runs
        // in and not in its temporary folder.
        EXPECT_FALSE(std::filesystem::exists("x.pdf"));
    }
}

TEST(PdfA, TheTitleIsTheReportsOwnInTheFileAndItsArchive)
{
    // The document information and the XMP metadata carry the report's title (the window's
    // caption), directly and through an archive viewed as PDF; pdfinfo reads the first.
    TempDir out;
    const std::string archive = out.file("r.raf");
    report(out.file("direct.pdf"), "--archive " + quote(archive));
    int status = -1;
    std::string printed = run(kCli + " view " + quote(archive) + " --pdf " + quote(out.file("v.pdf")), &status);
    ASSERT_EQ(status, 0) << printed;
    for (const char* pdf : {"direct.pdf", "v.pdf"}) {
        // Plain pdfinfo prints the document information and -meta prints the XMP packet. Both are
        // joined so that one string serves the two searches below.
        const std::string info = run("pdfinfo " + quote(out.file(pdf))) + run("pdfinfo -meta " + quote(out.file(pdf)));
        EXPECT_NE(info.find("Title:           R206 - Relatório de Embarque Rastreabilidade\n"), std::string::npos)
            << pdf << "\n"
            << info;
        // The angle brackets require the title to be the entire text of its XMP element, with
        // nothing before or after it.
        EXPECT_NE(info.find(">R206 - Relatório de Embarque Rastreabilidade<"), std::string::npos) << pdf << "\n"
                                                                                                  << info;
    }
}

/// A throw-away certificate authority and signers, made with the openssl program.
class Keys {
public:
    // Builds a small authority in a temporary folder with openssl ca, which can issue certificates
    // with chosen start and end dates. The configuration uses relative names, so the commands have
    // to run from inside that folder.
    Keys()
    {
        const std::string d = dir_.path().string();
        // unique_subject = no lets the authority sign the same request twice, once for the valid
        // certificate and once for the expired one; both carry the same subject.
        std::ofstream(dir_.file("ca.cnf")) << "[ca]\ndefault_ca = d\n[d]\ndatabase = index.txt\nnew_certs_dir = .\n"
                                              "serial = serial\ndefault_md = sha256\npolicy = p\nunique_subject = no\n"
                                              "[p]\ncommonName = supplied\n[signer]\n"
                                              "keyUsage = critical, digitalSignature, nonRepudiation\n"
                                              "basicConstraints = CA:FALSE\n";
        // openssl ca expects its index file to exist already, even when empty, and a serial file
        // to take the next number from.
        std::ofstream(dir_.file("index.txt"));
        std::ofstream(dir_.file("serial")) << "01\n";
        const std::string ca = "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in signer.csr "
                               "-extensions signer -notext -utf8 ";
        // The password reaches openssl through the environment, so it needs no further quoting
        // within the option itself.
        const std::string pass = " -passout env:R206_TEST_PASS";
        // One && chain, so a failing step stops the rest. The order matters: the authority comes
        // first, then the signer's key and request, then the two certificates issued from it, and
        // last the PKCS#12 files that bundle them. For the mismatched file, -nocerts keeps openssl
        // from looking for a certificate that fits other.key, so the signer's can be put beside
        // it.
        exec("cd " + quote(d) + " && export R206_TEST_PASS=" + quote(kPassword)
             + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -utf8"
               " -subj '/CN=Autoridade de Teste Ção'"
               " && openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -utf8"
               " -subj '/CN=Frigorífico Teste Ltda'"
               " && "
             + ca
             + "-out signer.pem -days 10"
               " && "
             + ca
             + "-out expired.pem -startdate 20200101000000Z -enddate 20200201000000Z"
               " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out other.key"
               " && openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12"
             + pass + " && openssl pkcs12 -export -inkey signer.key -in expired.pem -certfile ca.pem -out expired.p12"
             + pass +
             // The signer's certificate beside a key that is not its own.
             " && openssl pkcs12 -export -inkey other.key -nocerts -certfile signer.pem -out mismatched.p12" + pass
             + " && echo 'não é um PKCS#12' > text.p12 && mkdir folder.p12");
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    // Kept apart from the constructor because GoogleTest's fatal assertions contain a return
    // statement and work just in functions that return void.
    static void exec(const std::string& command)
    {
        int status = -1;
        const std::string printed = run(command, &status);
        ASSERT_EQ(status, 0) << printed;
    }
    TempDir dir_;
};

// Made at the first call and shared by the tests of the process, since generating several RSA keys
// is slow. The folder lasts until the process ends, so tests must not alter the files in it.
const Keys& keys()
{
    static const Keys k;
    return k;
}

// A shell assignment to be placed before the program, where it applies to that one command. The
// value is quoted, as the password holds blanks and an apostrophe.
std::string withPassword(const std::string& password = kPassword)
{
    return "R206_SIGN_PASSWORD=" + quote(password);
}

/// pdfsig's report of the signature's validity; the certificate's trust (NSS's store, where
/// the test authority is not) is left out with -nocert.
std::string pdfsig(const std::string& pdf)
{
    return run("pdfsig -nocert " + quote(pdf));
}

TEST(PdfSignature, TheSignedReportVerifiesCoversTheWholeFileAndIsStillPdfA)
{
    TempDir out;
    const std::string signedPdf = out.file("assinado.pdf"), unsigned_ = out.file("sem-assinatura.pdf");
    const std::string printed = report(signedPdf,
                                       "--sign " + quote(keys().file("signer.p12"))
                                           + " --sign-reason 'Conferência do embarque' --sign-location 'Chapecó - SC'",
                                       nullptr, withPassword());
    report(unsigned_);
    const std::string sig = pdfsig(signedPdf);
    EXPECT_NE(sig.find("Signature is Valid."), std::string::npos) << sig;
    // pdfsig prints this when the signed ranges take in the whole file apart from the signature
    // value, so nothing was appended after signing.
    EXPECT_NE(sig.find("Total document signed"), std::string::npos) << sig;
    EXPECT_NE(sig.find("ETSI.CAdES.detached"), std::string::npos) << sig;
    EXPECT_NE(sig.find("Frigorífico Teste Ltda"), std::string::npos) << sig;
    EXPECT_NE(sig.find("SHA-256"), std::string::npos) << sig;
    expectConforms(signedPdf, "signed");
    // A signature must not alter what the pages show, so the text has to equal that of the
    // unsigned report.
    EXPECT_EQ(pagesOf(run("pdftotext -raw " + quote(signedPdf) + " -")),
              pagesOf(run("pdftotext -raw " + quote(unsigned_) + " -")));
    int status = -1;
    EXPECT_NE(run("qpdf --check " + quote(signedPdf), &status).find("No syntax or stream encoding errors"),
              std::string::npos);
    EXPECT_EQ(status, 0);
    const std::string bytes = readFile(signedPdf);
    // The password must appear neither in the file nor in what the program prints.
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    EXPECT_EQ(printed.find(kPassword), std::string::npos);

    // The signature dictionary and field, read back with pikepdf.
    const std::string fields = run(std::string(R206_PIKEPDF_PYTHON) + " -c " + quote(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
form = pdf.Root.AcroForm
field = form.Fields[0]
sig = field.V
print(int(form.SigFlags), field.FT, int(field.F), [float(x) for x in field.Rect], sig.Type, sig.SubFilter)
print(str(sig.M).startswith("D:"), str(sig.Reason), str(sig.Location))
print(any(a.objgen == field.objgen for a in pdf.pages[0].Annots))
open(sys.argv[2], "wb").write(bytes(sig.Contents))
)") + " " + quote(signedPdf) + " " + quote(out.file("sig.der")));
    // 3 is the two signature flags together, signatures exist (1) and append only (2). 132 is the
    // annotation flags print (4) and locked (128). The empty rectangle makes the signature
    // invisible, and the last True says that the field is listed among the first page's
    // annotations.
    EXPECT_EQ(fields, "3 /Sig 132 [0.0, 0.0, 0.0, 0.0] /Sig /ETSI.CAdES.detached\n"
                      "True Conferência do embarque Chapecó - SC\nTrue\n");

    // The CMS: detached over the byte ranges, the chain, signing-certificate-v2, and no
    // signing-time attribute (the time is the dictionary's /M). openssl checks the chain
    // against the test authority.
    const std::smatch range = [&] {
        // The match keeps iterators into bytes and no copies, so that string has to stay unchanged
        // as long as range is used.
        std::smatch m;
        std::regex_search(bytes, m, std::regex(R"(/ByteRange\[0 (\d+) (\d+) (\d+) *\])"));
        return m;
    }();
    // The whole match and three groups make four. Without a match the size is 0, and stopping here
    // avoids converting empty groups to numbers.
    ASSERT_EQ(range.size(), 4u);
    // The first range is a bytes from the start, the second c bytes from offset b, and the gap
    // between them holds the signature value. In a file of 1000 bytes, [0 600 900 100] signs bytes
    // 0 to 599 and 900 to 999.
    const std::size_t a = std::stoul(range[1]), b = std::stoul(range[2]), c = std::stoul(range[3]);
    // The second range must end exactly at the end of the file.
    EXPECT_EQ(b + c, bytes.size());
    // Joins the two ranges without the gap, which is the content the detached signature was made
    // over. The stream is closed at the end of the statement, before openssl reads the file.
    std::ofstream(out.file("signed-data"), std::ios::binary) << bytes.substr(0, a) << bytes.substr(b, c);
    // -binary keeps openssl from translating line ends, which would change the digest. -purpose
    // any sets aside the mail-signing purpose it would otherwise ask of the certificate.
    const std::string verified = run("openssl cms -verify -binary -inform DER -in " + quote(out.file("sig.der"))
                                         + " -content " + quote(out.file("signed-data")) + " -CAfile "
                                         + quote(keys().file("ca.pem")) + " -purpose any -out /dev/null",
                                     &status);
    EXPECT_EQ(status, 0) << verified;
    EXPECT_NE(verified.find("Verification successful"), std::string::npos) << verified;
    const std::string cms = run("openssl cms -cmsout -print -inform DER -in " + quote(out.file("sig.der")));
    EXPECT_NE(cms.find("id-smime-aa-signingCertificateV2"), std::string::npos) << cms;
    EXPECT_EQ(cms.find("signingTime"), std::string::npos) << cms;
    EXPECT_NE(cms.find("Autoridade de Teste"), std::string::npos) << "the chain is embedded";
}

// Changes one byte at a time in different parts of the file, so a range that left one of them out
// would be noticed.
TEST(PdfSignature, AnyByteChangedAfterSigningMakesItInvalid)
{
    TempDir out;
    const std::string pdf = out.file("s.pdf");
    report(pdf, "--sign " + quote(keys().file("signer.p12")) + " --sign-reason Conferido", nullptr, withPassword());
    const std::string bytes = readFile(pdf);
    ASSERT_NE(pdfsig(pdf).find("Signature is Valid."), std::string::npos);
    // "/Reason<FEFF" is 12 characters, so adding 13 lands on the second hex digit of the first
    // letter, past the byte order mark.
    const std::size_t reason = bytes.find("/Reason<FEFF") + 13;
    const struct {
        const char* what;
        std::size_t at;
    } cases[] = {
        {"a page's compressed content", bytes.find("stream\n", bytes.size() / 3) + 20},
        {"the document information", bytes.find("/Producer<FEFF") + 16},
        {"the signature's reason", reason},
        {"the last trailer's file identifier", bytes.rfind("/ID[<") + 8},
    };
    for (const auto& c : cases) {
        std::string changed = bytes;
        // Writes 7, or 8 where a 7 already stands, so the byte does change. The length stays the
        // same, which keeps the file's offsets valid, and both are hex digits, so the hex strings
        // remain well formed.
        changed[c.at] = changed[c.at] == '7' ? '8' : '7';
        const std::string path = out.file("alterado.pdf");
        std::ofstream(path, std::ios::binary) << changed;
        const std::string sig = pdfsig(path);
        EXPECT_EQ(sig.find("Signature is Valid."), std::string::npos) << c.what << ": " << sig;
        // The signature must still be found: the file has to fail verification, not merely be
        // unreadable.
        EXPECT_NE(sig.find("Signature #1"), std::string::npos) << c.what << ": " << sig;
    }
}

TEST(PdfSignature, BadKeysAreRefusedWithAMessageAndNoFile)
{
    TempDir out;
    // Each row gives the options, what goes before the program, and a fragment of the message. In
    // the row without a password, setsid starts a session with no terminal to prompt on, -w waits
    // and hands on the exit status, and env -u removes the variable should the caller have set it.
    const struct {
        const char* what;
        std::string options;
        std::string env;
        const char* message;
    } cases[] = {
        {"missing", "--sign " + quote(keys().file("nenhum.p12")), withPassword(), "não existe"},
        {"a folder", "--sign " + quote(keys().file("folder.p12")), withPassword(), "Não foi possível ler"},
        {"not PKCS#12", "--sign " + quote(keys().file("text.p12")), withPassword(), "não é um arquivo PKCS#12"},
        {"wrong password", "--sign " + quote(keys().file("signer.p12")), withPassword(kPassword + "!"),
         "Senha incorreta"},
        {"no password and no terminal", "--sign " + quote(keys().file("signer.p12")),
         "setsid -w env -u R206_SIGN_PASSWORD", "não foi informada"},
        {"expired", "--sign " + quote(keys().file("expired.p12")), withPassword(), "expirou em 01/02/2020"},
        {"key of another certificate", "--sign " + quote(keys().file("mismatched.p12")), withPassword(),
         "não corresponde ao certificado"},
    };
    for (const auto& c : cases) {
        const std::string pdf = out.file("recusado.pdf");
        int status = -1;
        // A second output is requested so that the test can tell whether the key is checked before
        // any output is written.
        const std::string printed = report(pdf, c.options + " --tsv " + quote(out.file("linhas.tsv")), &status, c.env);
        EXPECT_EQ(status, 1) << c.what << ": " << printed;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
        EXPECT_EQ(printed.find(kPassword), std::string::npos) << c.what << ": " << printed;
        // Looks for the beginning of the password by itself, which would still show if the rest
        // were cut off or its accents were encoded differently.
        EXPECT_EQ(printed.find("s3nh@"), std::string::npos) << c.what << ": " << printed;
        EXPECT_FALSE(std::filesystem::exists(pdf)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out.file("linhas.tsv"))) << c.what << ": nothing is written";
        // The keys live in a folder of their own, so this one must be empty after each row;
        // anything found, a temporary file for instance, is a failure.
        for (const auto& entry : std::filesystem::directory_iterator(out.path()))
            ADD_FAILURE() << c.what << " left " << entry.path();
    }
    // An expired certificate signs when asked to; the signature itself is valid.
    const std::string pdf = out.file("vencido.pdf");
    report(pdf, "--sign " + quote(keys().file("expired.p12")) + " --sign-allow-expired", nullptr, withPassword());
    // Validity here concerns the signature over the bytes. The certificate is not judged, because
    // pdfsig is run with -nocert.
    EXPECT_NE(pdfsig(pdf).find("Signature is Valid."), std::string::npos);
}

TEST(PdfSignature, AnArchiveViewedAsASignedPdf)
{
    TempDir out;
    const std::string archive = out.file("r.raf");
    report(out.file("direct.pdf"), "--archive " + quote(archive));
    int status = -1;
    // The assignment comes before view just as it does before report, so both tools take the
    // password the same way.
    const std::string printed = run(withPassword() + " " + kCli + " view " + quote(archive) + " --pdf "
                                        + quote(out.file("v.pdf")) + " --sign " + quote(keys().file("signer.p12"))
                                        + " --sign-location Chapecó",
                                    &status);
    ASSERT_EQ(status, 0) << printed;
    const std::string sig = pdfsig(out.file("v.pdf"));
    EXPECT_NE(sig.find("Signature is Valid."), std::string::npos) << sig;
    EXPECT_NE(sig.find("Total document signed"), std::string::npos) << sig;
    // Signing from an archive must keep PDF/A conformance too, as shown above for a report written
    // directly.
    expectConforms(out.file("v.pdf"), "signed view");
}

} // namespace
} // namespace r206::reports
