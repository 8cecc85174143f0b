#pragma once
// Fixed facts of the demo database that tools, tests and the documentation rely on. The
// sample manifests below are the same for every seed; only the background manifests and the
// --scale manifest depend on the seed. demohost/SAMPLES.md says what each one shows.

#include <cstdint>

namespace r206::demohost {

// Companies.
inline constexpr std::int64_t kCompanyNorda = 1;     ///< "Norda Alimentos Ltda", SIF 1234
inline constexpr std::int64_t kCompanySaoJoao = 2;   ///< name with "ã" and "ç", SIF 2345
inline constexpr std::int64_t kCompanyVale = 3;      ///< not granted to the default user, SIF "03456"
inline constexpr std::int64_t kCompanyTresRios = 12; ///< two-digit code, 1234 pending inconsistencies

// Users (the connection's USER NAME) and their grants.
inline constexpr const char* kDefaultUser = "NORDA";     ///< sees companies 1, 2 and 12
inline constexpr const char* kReadOnlyUser = "CONSULTA"; ///< sees company 1 only
inline constexpr const char* kAdminUser = "ADMIN";       ///< sees every company

// Sample manifests (romaneios); all leave on the reference date unless noted.
inline constexpr std::int64_t kManifestTraced = 1001;    ///< traced origin only, load number 4521
inline constexpr std::int64_t kManifestMixed = 1002;     ///< every kind of box, no load number
inline constexpr std::int64_t kManifestDates = 1003;     ///< zero and missing slaughter dates, origin 'M', certificates
inline constexpr std::int64_t kManifestManyPages = 1004; ///< 60 products, 120 rows
inline constexpr std::int64_t kManifestNoBoxes = 1005;   ///< an order but no boxes
inline constexpr std::int64_t kManifestYesterday = 1006; ///< leaves the day before the reference date
inline constexpr std::int64_t kManifestSaoJoao = 2001;   ///< company 2, traced origin without any SIF
inline constexpr std::int64_t kManifestVale = 3001;      ///< company 3 (hidden from the default user)
inline constexpr std::int64_t kManifestTresRios = 12001; ///< company 12
inline constexpr std::int64_t kFirstBackgroundManifest = 20001; ///< seed-dependent, earlier days
inline constexpr std::int64_t kScaleManifest = 900000;          ///< the --scale manifest, company 1

/// The role the data module enables and the password the demo uses when none is given.
inline constexpr const char* kRoleName = "NORDA_USER";
inline constexpr const char* kDefaultRolePassword = "norda_demo";
/// Environment variable that supplies the role password.
inline constexpr const char* kRolePasswordVariable = "R206_ROLE_PASSWORD";

/// The error code and marker of the accounting package's failure.
inline constexpr const char* kAccountingErrorCode = "ORA-20100";
inline constexpr const char* kAccountingMarker = "CTB_ONLINE";

} // namespace r206::demohost
