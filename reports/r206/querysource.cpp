#include "reports/r206/querysource.h"

namespace r206::reports {

void QueryDataSource::first()
{
    // A forward-only query past its first row runs again for another pass (the printer
    // after the preview, an archive after the PDF).
    if (query_.UniDirectional && query_.Active() && (query_.RecNo() > 1 || query_.Eof())) {
        query_.Close();
        query_.Open();
    }
    query_.First();
    row_ = 0;
    steppedBack_ = false;
    reached();
}

void QueryDataSource::next()
{
    query_.Next();
    if (steppedBack_) {
        steppedBack_ = false;
        return;
    }
    reached();
}

bool QueryDataSource::prior()
{
    if (steppedBack_ || !query_.Prior())
        return false;
    steppedBack_ = true;
    return true;
}

void QueryDataSource::reached()
{
    if (query_.Eof())
        return;
    ++row_;
    if (progress_ && row_ % every_ == 0)
        progress_(row_);
}

std::string QueryDataSource::fieldName(int index) const
{
    return query_.Fields(static_cast<std::size_t>(index)).FieldName();
}

} // namespace r206::reports
