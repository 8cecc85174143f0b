#include "reports/r206/querysource.h"

namespace r206::reports {

void QueryDataSource::first()
{
    query_.First();
    row_ = 0;
    reached();
}

void QueryDataSource::next()
{
    query_.Next();
    reached();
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
