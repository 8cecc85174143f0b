// The plug-in's report export creates and shows this window.

#include "appframework/application.h"
#include "plugin/library.h"
#include "reports/r206/window.h"

namespace r206::reports {

namespace {

const bool registered = [] {
    plugin::Module::setReportWindowFactory(
        [] { return app::application().create<TF_RRelatorioEmbarqueRastreabilidade_v2>(); });
    return true;
}();

} // namespace

} // namespace r206::reports
