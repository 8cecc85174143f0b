/*
 * Loads a PKCS#12 key file into a SigningKey, makes detached CMS signatures with it, and handles
 * the command-line options that ask for signing. Options are taken one at a time into PdfSettings
 * and checked together afterwards; signingKeyFor then turns the settings into a key, asking for a
 * password only when a file has to be read. A loaded key holds the private key, certificate and
 * chain for its whole life, and sign() builds a fresh CMS structure from them on each call.
 * OpenSSL objects sit in owning pointers, so the many throwing checks release them.
 */
#include "pdfsign.h"

#include "common/errors.h"
#include "reportengine/layout.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace r206::report {

namespace {

// The free function is a template argument, so the deleter stores nothing and an Owned pointer
// needs no function pointer at run time.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// Frees the certificates as well as the stack that holds them. Freeing the stack alone would leave
// the certificates allocated.
void freeChain(STACK_OF(X509) * chain)
{
    sk_X509_pop_free(chain, X509_free);
}

/// Wipes a copy of the password when it goes.
struct Secret {
    std::string text;
    ~Secret()
    {
        // The string is about to be destroyed, so ordinary stores could be optimised away as
        // having no effect. Writing through a volatile pointer keeps them.
        volatile char* p = text.data();
        for (std::size_t i = 0; i < text.size(); ++i)
            p[i] = 0;
    }
};

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

/// "DD/MM/YYYY" of an ASN.1 time (UTC).
std::string dateOf(const ASN1_TIME* time)
{
    std::tm tm{};
    if (!ASN1_TIME_to_tm(time, &tm))
        return "?";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

// Takes the first common name in the subject and converts it to UTF-8. When there is none, or it
// cannot be converted, the one-line form of the whole subject is used, cut to the buffer's size.
std::string commonName(X509* cert)
{
    X509_NAME* subject = X509_get_subject_name(cert);
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at >= 0) {
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
        if (n >= 0) {
            std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
            OPENSSL_free(utf8);
            return name;
        }
    }
    char buf[512];
    X509_NAME_oneline(subject, buf, sizeof buf);
    return buf;
}

} // namespace

struct SigningKey::Keys {
    Owned<EVP_PKEY, EVP_PKEY_free> key;
    Owned<X509, X509_free> cert;
    Owned<STACK_OF(X509), freeChain> chain;
};

// The name is read through keys_ and not through the parameter, which has already been moved from.
// This relies on keys_ being declared before name_ in the class.
SigningKey::SigningKey(std::unique_ptr<Keys> keys) : keys_(std::move(keys)), name_(commonName(keys_->cert.get()))
{
}

// Defined here because Keys is complete only in this source file, and unique_ptr needs the
// complete type to delete it.
SigningKey::~SigningKey() = default;

// Goes from the cheapest check to the most specific one, so that the user gets the message nearest
// to the cause: the path, the file format, the password, the contents, the match of key and
// certificate, and finally the dates.
std::shared_ptr<const SigningKey> SigningKey::load(const std::string& path, const std::string& password,
                                                   bool allowExpired, std::time_t now)
{
    ERR_clear_error();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            throw Error("O arquivo da chave de assinatura " + quoted(path) + " não existe");
        throw Error("Não foi possível ler o arquivo da chave de assinatura " + quoted(path) + ": "
                    + std::strerror(errno));
    }
    // Opening a directory for reading can succeed and fail only on the first read, so it is
    // recognised before the stream is opened.
    if (S_ISDIR(st.st_mode))
        throw Error("Não foi possível ler o arquivo da chave de assinatura " + quoted(path) + ": é uma pasta");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("Não foi possível ler o arquivo da chave de assinatura " + quoted(path) + ": "
                    + std::strerror(errno));
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error("Não foi possível ler o arquivo da chave de assinatura " + quoted(path));

    // d2i_PKCS12 advances the pointer it is given, so it gets this separate one.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    Owned<PKCS12, PKCS12_free> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    if (!p12)
        throw Error("O arquivo " + quoted(path) + " não é um arquivo PKCS#12 (.p12, .pfx) válido");
    const Secret pass{password};
    const char* word = pass.text.c_str();
    if (PKCS12_mac_present(p12.get())) {
        if (!PKCS12_verify_mac(p12.get(), word, -1)) {
            // An empty password is written either way; try the other.
            if (!pass.text.empty() || !PKCS12_verify_mac(p12.get(), nullptr, 0))
                throw Error("Senha incorreta para o arquivo da chave de assinatura " + quoted(path));
            // PKCS12_parse below must get the same form of empty password that passed here, either
            // "" or null.
            word = nullptr;
        }
    }
    auto keys = std::make_unique<Keys>();
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const int parsed = PKCS12_parse(p12.get(), word, &key, &cert, &chain);
    // The raw results go to their owners before the outcome is looked at, so every throw below
    // frees whatever was returned.
    keys->key.reset(key);
    keys->cert.reset(cert);
    keys->chain.reset(chain);
    ERR_clear_error();
    if (!parsed)
        throw Error("Senha incorreta para o arquivo da chave de assinatura " + quoted(path));
    if (!keys->key)
        throw Error("O arquivo " + quoted(path) + " não contém a chave privada de assinatura");
    if (!keys->cert) {
        // PKCS12_parse keeps the certificates that do not go with the key as the chain.
        if (keys->chain && sk_X509_num(keys->chain.get()) > 0)
            throw Error("A chave privada do arquivo " + quoted(path) + " não corresponde ao certificado");
        throw Error("O arquivo " + quoted(path) + " não contém o certificado da chave de assinatura");
    }
    if (!X509_check_private_key(keys->cert.get(), keys->key.get())) {
        ERR_clear_error();
        throw Error("A chave privada do arquivo " + quoted(path) + " não corresponde ao certificado");
    }
    if (!keys->chain)
        keys->chain.reset(sk_X509_new_null());
    const std::string holder = commonName(keys->cert.get());
    // X509_cmp_time gives a negative value when the certificate's time is not after `now`.
    // allowExpired lifts only this check; a certificate that is not yet valid is refused below in
    // any case.
    if (X509_cmp_time(X509_get0_notAfter(keys->cert.get()), &now) < 0 && !allowExpired)
        throw Error("O certificado de assinatura \"" + holder + "\" expirou em "
                    + dateOf(X509_get0_notAfter(keys->cert.get())));
    if (X509_cmp_time(X509_get0_notBefore(keys->cert.get()), &now) > 0)
        throw Error("O certificado de assinatura \"" + holder + "\" só é válido a partir de "
                    + dateOf(X509_get0_notBefore(keys->cert.get())));
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<const SigningKey>(new SigningKey(std::move(keys)));
}

std::string SigningKey::sign(const unsigned char* digest) const
{
    // Reports the first entry of OpenSSL's error queue, which is the earliest cause, and then
    // empties the queue so that a later call does not report stale errors. It does not return, so
    // the code after a call can rely on the checked condition.
    const auto fail = [](const char* what) {
        unsigned long code = ERR_get_error();
        char reason[256] = "";
        if (code)
            ERR_error_string_n(code, reason, sizeof reason);
        ERR_clear_error();
        throw Error(std::string("Falha ao assinar o PDF: ") + what + (code ? std::string(" (") + reason + ")" : ""));
    };
    // The signed data is detached (the PDF's byte ranges) and its digest is ours: the
    // signer's attributes are built here and signed once.
    Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | CMS_DETACHED | CMS_BINARY));
    if (!cms)
        fail("CMS");
    // CMS_PARTIAL leaves the signer open, so attributes can still be added and the signature value
    // set by hand. CMS_CADES adds the attribute that ties the signature to this certificate.
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), keys_->cert.get(), keys_->key.get(), EVP_sha256(),
                                         CMS_PARTIAL | CMS_BINARY | CMS_CADES | CMS_NOSMIMECAP);
    if (!si)
        fail("signatário");
    for (int i = 0; i < sk_X509_num(keys_->chain.get()); ++i)
        if (!CMS_add1_cert(cms.get(), sk_X509_value(keys_->chain.get(), i)))
            fail("cadeia de certificados");
    // Both attributes must be present before the loop below encodes them, because the signature
    // covers the attributes and not the digest directly. Exactly 32 bytes are read from `digest`.
    if (!CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1)
        || !CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest, 32))
        fail("atributos");

    // The signature covers the DER of the attributes as a SET OF, its members in DER order.
    std::vector<std::string> members;
    for (int i = 0; i < CMS_signed_get_attr_count(si); ++i) {
        X509_ATTRIBUTE* attribute = CMS_signed_get_attr(si, i);
        unsigned char* der = nullptr;
        const int n = i2d_X509_ATTRIBUTE(attribute, &der);
        if (n <= 0)
            fail("atributos");
        members.emplace_back(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
        OPENSSL_free(der);
    }
    // std::string compares its characters as unsigned bytes, so 0x80 sorts after 0x7F, as DER
    // order requires.
    std::sort(members.begin(), members.end());
    std::string content;
    for (const auto& m : members)
        content += m;
    // The signature is computed over the attributes under the plain SET tag 0x31, although the
    // finished CMS stores them under a context tag.
    std::string set = "\x31";
    // Writes a DER length. Below 128 it is one byte; otherwise a count byte with the top bit set
    // comes first. For 300 bytes, 0x12C, the result is 82 01 2C.
    if (content.size() < 0x80) {
        set += static_cast<char>(content.size());
    } else {
        std::string len;
        for (std::size_t n = content.size(); n; n >>= 8)
            len.insert(len.begin(), static_cast<char>(n & 0xFF));
        set += static_cast<char>(0x80 | len.size());
        set += len;
    }
    set += content;

    Owned<EVP_MD_CTX, EVP_MD_CTX_free> md(EVP_MD_CTX_new());
    std::size_t sigLen = 0;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, keys_->key.get()) != 1
        || EVP_DigestSign(md.get(), nullptr, &sigLen, reinterpret_cast<const unsigned char*>(set.data()), set.size())
               != 1)
        fail("assinatura");
    // The first EVP_DigestSign call gave only an upper bound. The second one sets sigLen to the
    // real length, which may be smaller for ECDSA, and only that many bytes are stored below.
    std::vector<unsigned char> signature(sigLen);
    if (EVP_DigestSign(md.get(), signature.data(), &sigLen, reinterpret_cast<const unsigned char*>(set.data()),
                       set.size())
        != 1)
        fail("assinatura");
    if (!ASN1_STRING_set(CMS_SignerInfo_get0_signature(si), signature.data(), static_cast<int>(sigLen)))
        fail("assinatura");

    unsigned char* der = nullptr;
    const int n = i2d_CMS_ContentInfo(cms.get(), &der);
    if (n <= 0)
        fail("codificação");
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return out;
}

std::string signingPassword()
{
    if (const char* env = std::getenv("R206_SIGN_PASSWORD"))
        return env;
    // Opening the terminal directly lets the question and the answer work even when standard input
    // or output is redirected.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        throw Error("A senha da chave de assinatura não foi informada (variável R206_SIGN_PASSWORD)");
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (!isTerminal) {
        std::fclose(tty);
        throw Error("A senha da chave de assinatura não foi informada (variável R206_SIGN_PASSWORD)");
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the Enter key's newline while the characters stay hidden, so later output
    // starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    std::fputs("Senha da chave de assinatura: ", tty);
    // Shows the prompt before the wait. C also requires a flush between writing to and reading
    // from the same stream.
    std::fflush(tty);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    std::string password;
    for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
        password += static_cast<char>(c);
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    // The terminal's settings are put back before this, as closing the stream also closes the
    // descriptor they are set through.
    std::fclose(tty);
    return password;
}

std::shared_ptr<const SigningKey> signingKeyFor(const PdfSettings& settings)
{
    // A key already in the settings wins over the key file, and then no password is asked for.
    if (settings.signing.key)
        return settings.signing.key;
    if (settings.signing.keyFile.empty())
        return nullptr;
    Secret password{signingPassword()};
    return SigningKey::load(settings.signing.keyFile, password.text, settings.signing.allowExpired);
}

const char* const kPdfOptionsHelp =
    "  --no-pdfa               write a plain PDF instead of PDF/A-2b (the default)\n"
    "  --sign KEY.p12          sign the PDF with the key and certificate chain of a PKCS#12\n"
    "                          file (PAdES: CAdES detached signature, invisible signature\n"
    "                          field); the password comes from the environment variable\n"
    "                          R206_SIGN_PASSWORD, else it is asked on the terminal\n"
    "  --sign-reason TEXT      the signature's reason\n"
    "  --sign-location TEXT    the signature's location\n"
    "  --sign-allow-expired    sign also with an expired certificate (refused otherwise)\n";

// Leaves `i` on the last argument it used: for "--sign" at index 3 it ends at 4, and for an option
// without a value it does not move.
bool takePdfOption(const std::vector<std::string>& args, std::size_t& i, PdfSettings& settings)
{
    // This reference is bound before `i` moves, so the missing-value message names the option.
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size())
            throw Error(a + " needs a value");
        // Whatever follows is taken as the value, even text that looks like an option:
        // "--sign-reason --no-pdfa" makes "--no-pdfa" the reason.
        return args[++i];
    };
    if (a == "--no-pdfa")
        settings.pdfa = false;
    else if (a == "--sign") {
        settings.signing.keyFile = value();
        // An empty path elsewhere means that nothing is signed, so accepting it here would
        // silently drop the request to sign.
        if (settings.signing.keyFile.empty())
            throw Error("--sign needs the PKCS#12 key file");
    } else if (a == "--sign-reason")
        settings.signing.reason = value();
    else if (a == "--sign-location")
        settings.signing.location = value();
    else if (a == "--sign-allow-expired")
        settings.signing.allowExpired = true;
    else
        return false;
    return true;
}

// Meant for the time when all options have been taken, since --sign may come after the options
// that depend on it.
void checkPdfOptions(const PdfSettings& settings, bool writesPdf)
{
    const PdfSigning& s = settings.signing;
    if (s.keyFile.empty() && (!s.reason.empty() || !s.location.empty() || s.allowExpired))
        throw Error("--sign-reason, --sign-location and --sign-allow-expired need --sign KEY.p12");
    if (!writesPdf && (!settings.pdfa || !s.keyFile.empty()))
        throw Error("--no-pdfa and --sign need --pdf FILE");
}

} // namespace r206::report
