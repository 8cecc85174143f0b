#pragma once
// Creation of the demo host database: the NORDA schemas' tables, the role NORDA_USER and the
// sample data, written straight through SQLite as the host's DBA would load them.

#include "common/datetime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace r206::demohost {

struct DemoOptions {
    std::int64_t scale = 0;   ///< boxes of the extra load-test manifest (0: none)
    std::uint64_t seed = 1;   ///< drives the background manifests and the scale manifest
    DateTime today;           ///< reference date; sample manifests leave on it
    bool empty = false;       ///< tables and role only, no rows
    bool force = false;       ///< replace an existing file
    std::string rolePassword; ///< password of the role NORDA_USER; must not be empty
    /// Called now and then during the scale manifest with the fraction done (0..1).
    std::function<void(double fraction)> progress;
};

struct DemoSummary {
    std::int64_t companies = 0;
    std::int64_t manifests = 0;
    std::int64_t boxes = 0; ///< rows of NORDA_VEN.ITEM_PEDIDO_LOTE
};

/// Why the plug-in could not use `password` as the role password ("" when it can), as a
/// phrase that follows "a senha do papel …": it is empty, holds a double quote (the SET ROLE
/// statement quotes it) or a line break, or starts or ends with a blank (the settings file's
/// role_password= drops them).
std::string rolePasswordProblem(const std::string& password);

/// Creates the database at `path`. The file is built under a temporary name in the same
/// folder and renamed at the end, so a failure leaves nothing behind. Throws Error when the
/// file exists and `force` is off, or when anything fails. The same options give the same
/// rows, except the role's password hash, which is salted at random every time.
DemoSummary createDemoDatabase(const std::string& path, const DemoOptions& options);

/// libsodium's crypto_pwhash_str of the password (Argon2id, interactive limits).
std::string hashPassword(const std::string& password);
/// True when `hash` is a crypto_pwhash_str of `password`.
bool verifyPassword(const std::string& hash, const std::string& password);

} // namespace r206::demohost
