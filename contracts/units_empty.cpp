// Stand-ins for the units' registration while the catalogue is not part of the build.
#include "contracts/units.h"

namespace r206::contracts {

void register_WSIntegracaoRavex()
{
}
void register_WS_CEP()
{
}
void register_WSCargas()
{
}
void register_WSNFe()
{
}
void register_WSCTe()
{
}
void register_WSMDFe()
{
}
void register_WS_MDE()
{
}
void register_ApisulLogProd()
{
}
void register_WS_PamCard()
{
}
void register_ApisulLog()
{
}

} // namespace r206::contracts
