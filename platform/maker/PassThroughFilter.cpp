/*
 * Creates the pass-through filter and gives its in-place transform base the filter's class
 * identifier.
 */
#include "platform/maker/PassThroughFilter.h"

#include "platform/maker/MakerGuids.h"

namespace tlx::maker {

IUnknown* CreatePassThroughFilter() {
    return static_cast<IBaseFilter*>(new PassThroughFilter());
}

PassThroughFilter::PassThroughFilter() : CTransInPlaceFilter(CLSID_MakerPassThrough) {}

} // namespace tlx::maker
