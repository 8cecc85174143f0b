#pragma once
// Signing PDF files: the key and certificate chain of a PKCS#12 file, and the detached CMS
// signature (CAdES: SHA-256, the signing-certificate-v2 attribute, the chain embedded, no
// signing-time attribute: the PDF's signature dictionary carries the time) that the PDF
// writer puts into the file's signature dictionary. The cryptography is OpenSSL's.
//
// The password is kept in memory only while the file is read; no message, log or error text
// holds it.

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace r206::report {

struct PdfSettings;

class SigningKey {
public:
    /// Reads the PKCS#12 file `path` with `password`. Throws r206::Error, with a message for
    /// the user, when the file is missing or unreadable or no PKCS#12 file, the password is
    /// wrong, the file holds no key and certificate, the key does not match the certificate,
    /// or the certificate is not valid at `now` (expired: refused unless `allowExpired`).
    static std::shared_ptr<const SigningKey> load(const std::string& path, const std::string& password,
                                                  bool allowExpired = false, std::time_t now = std::time(nullptr));
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    /// The detached CMS signature (DER) of data whose SHA-256 digest is `digest` (32 bytes).
    std::string sign(const unsigned char* digest) const;
    /// The certificate holder's common name (its subject when it has none), UTF-8.
    const std::string& signerName() const { return name_; }

private:
    struct Keys;
    explicit SigningKey(std::unique_ptr<Keys> keys);
    std::unique_ptr<Keys> keys_;
    std::string name_;
};

/// The password of a signing key: the environment variable R206_SIGN_PASSWORD when it is
/// set (also empty), else asked on the terminal without echo. Throws r206::Error when there
/// is neither.
std::string signingPassword();

/// The key a settings' signing asks for, loaded (the password from signingPassword()); null
/// when the settings sign nothing. Throws r206::Error as SigningKey::load.
std::shared_ptr<const SigningKey> signingKeyFor(const PdfSettings& settings);

/// The PDF options of the console commands that write PDF files: when args[i] is one
/// (--no-pdfa, --sign KEY.p12, --sign-reason TEXT, --sign-location TEXT,
/// --sign-allow-expired), applies it to `settings`, moves `i` past its value and returns
/// true. Throws r206::Error when its value is missing.
bool takePdfOption(const std::vector<std::string>& args, std::size_t& i, PdfSettings& settings);
/// Checks the PDF options as a whole: the --sign-... options need --sign, and all need a
/// PDF file to write (`writesPdf`); throws r206::Error.
void checkPdfOptions(const PdfSettings& settings, bool writesPdf);
/// The options' lines for a command's help text.
extern const char* const kPdfOptionsHelp;

} // namespace r206::report
